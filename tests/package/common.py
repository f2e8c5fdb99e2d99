"""What the packaging tests share: the version text, the option letters the
program itself announces, the environment settings its sources read, and
what an installed program and its files look like."""
import os
import re
import subprocess
import sys

SOURCE_DIR = os.environ.get("SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
# The end-to-end tests' way of making folders and running the program.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402

DIRLIST = os.environ.get("DIRLIST", os.path.join(SOURCE_DIR, "build", "dirlist"))


def version():
    return harness.VERSION


def usage(program=DIRLIST):
    """The banner and the usage line, from an option letter the program
    does not know."""
    run = subprocess.run([program, "-?"], capture_output=True, check=False)
    assert run.returncode == 1, run
    banner, line = run.stdout.decode("ascii").splitlines()
    return banner, line


def option_letters(program=DIRLIST):
    """The letters of the usage line's [-...] group."""
    match = re.search(r"\[-([^\] ]+)\]", usage(program)[1])
    assert match, "no option group in the usage line"
    return set(match.group(1))


# Sources that only one of the two builds is made of.
HOST_ONLY = ("platform/host", "platform/memory")
DOS_ONLY = ("platform/dos",)


def environment_names(leave_out):
    """The environment variables the program's sources read: every
    getenv("NAME") and every text that begins with DIRLIST_, cut at its
    first character that cannot be in a name (so "DIRLIST_DRIVE_?" gives
    DIRLIST_DRIVE_). Tests, benchmarks and the folders in leave_out are not
    the program's."""
    def kept(top, folder):
        path = os.path.relpath(os.path.join(top, folder), SOURCE_DIR).replace(os.sep, "/")
        return not folder.startswith((".", "build")) and path not in ("tests", "bench") + leave_out

    names = set()
    for top, folders, files in os.walk(SOURCE_DIR):
        folders[:] = [folder for folder in folders if kept(top, folder)]
        for name in files:
            if not name.endswith((".cpp", ".h")):
                continue
            with open(os.path.join(top, name), encoding="utf-8", errors="replace") as file:
                text = file.read()
            names.update(re.findall(r'getenv\("([A-Za-z0-9_]+)"\)', text))
            names.update(re.findall(r'"(DIRLIST_[A-Z0-9_]*)', text))
    return names


def make_fixture(folder):
    """A small folder to list: a file, a program, a subfolder with a file in
    it. Returns the names as they are listed."""
    harness.make_tree(folder, {"readme.txt": 1234, "setup.exe": 40960, "src": {"main.c": 812}})
    return ["readme.txt", "setup.exe", "src"]


def fatal_texts():
    """What follows "FATAL ERROR: " in each of the program's fatal messages."""
    with open(os.path.join(SOURCE_DIR, "support", "support.h")) as file:
        texts = re.findall(r'"FATAL ERROR: ([^"]*?)\\n"', file.read())
    assert len(texts) > 5, texts
    return texts


def installed_files(root):
    """Every file under root, as paths relative to it, sorted."""
    files = []
    for top, _, names in os.walk(root):
        files += [os.path.relpath(os.path.join(top, name), root) for name in names]
    return sorted(files)


def readelf(program, *options):
    return subprocess.run(["readelf", "-W"] + list(options) + [program], capture_output=True, text=True,
                          check=True).stdout


# What Debian's build flags make of a program, as its ELF file shows it.
HARDENING = ("pie", "relro", "bindnow", "stackprotector", "fortify")


def hardening(program):
    """The features of HARDENING that the program has."""
    features = set()
    dynamic = readelf(program, "--dynamic")
    if re.search(r"\(FLAGS_1\).*\bPIE\b", dynamic):
        features.add("pie")
    if re.search(r"\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b", dynamic):
        features.add("bindnow")
    if re.search(r"^\s*GNU_RELRO\b", readelf(program, "--program-headers"), re.MULTILINE):
        features.add("relro")
    imported = [line.split()[7] for line in readelf(program, "--dyn-syms").splitlines()
                if len(line.split()) >= 8 and line.split()[6] == "UND"]
    if any(name.startswith("__stack_chk_fail") for name in imported):
        features.add("stackprotector")
    if any(re.match(r"__\w+_chk@", name) for name in imported):
        features.add("fortify")
    return features


def leftover_sections(program):
    """The sections a stripped program should not have: symbols, debugging
    information, the compilers' version notes."""
    names = re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", readelf(program, "--section-headers"), re.MULTILINE)
    return [name for name in names if name in (".symtab", ".comment", ".note") or name.startswith(".debug")]

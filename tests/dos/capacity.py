#!/usr/bin/env python3
"""Measures the largest folder DIRLIST.EXE lists under DOSBox before the
heap runs out, for each listing format asked for: a coarse pass, then a
pass entry by entry around the limit, each in one DOSBox session.

    tests/dos/capacity.py -l -C
    tests/dos/capacity.py --readme README.md

The programs are build/dos/DIRLIST.EXE and PROBE.EXE unless DIRLIST_EXE
and DOS_PROBE name others. With --readme the figures also replace the
README's block dos-capacity.

The folders hold files named F0000000.DAT upwards, as a real folder of
8.3 names would; their names are what the heap keeps per entry.
"""

import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD_DOS = os.path.join(HERE, "..", "..", "build", "dos")
os.environ.setdefault("DIRLIST_EXE", os.path.join(BUILD_DOS, "DIRLIST.EXE"))
os.environ.setdefault("DOS_PROBE", os.path.join(BUILD_DOS, "PROBE.EXE"))
sys.path.insert(0, os.path.join(HERE, ".."))

import dosbox  # noqa: E402
import readme_section  # noqa: E402

DEFAULT_OPTIONS = ["-l", "-C"]
README_BLOCK = "dos-capacity"
# The least each listing should reach, shown beside what it does.
AIMS = {"-l": 1000, "-C": 450}

# The largest folder each listing format lists, as this script last
# measured it (a folder mount and a FAT16 image give the same): the media
# tests list each and one entry more, which must run out of memory.
# Measure again, and write the figures here, after a change to what the
# program keeps in memory.
LARGEST_LISTED = {"-l": 1758, "-C": 1198}


def folder_name(entries):
    return "N%d" % entries


def fill_folder(folder, entries):
    """A new folder of empty files F0000000.DAT upwards."""
    os.makedirs(folder)
    for i in range(entries):
        open(os.path.join(folder, "F%07d.DAT" % i), "wb").close()


def run_arguments(option, entries):
    """The command line that lists the folder of that many entries on D:."""
    return "%s D:\\%s" % (option, folder_name(entries))


def largest_listed(options, sizes):
    """For each option, the largest of sizes that listed without the
    out-of-memory message, and the smallest that failed."""
    session = dosbox.Session()
    try:
        root = session.folder("large")
        for size in sizes:
            fill_folder(os.path.join(root, folder_name(size)), size)
        session.mount("d", root)
        runs = {(option, size): session.run("DIRLIST " + run_arguments(option, size), errors=True)
                for option in options for size in sizes}
        session.execute()
        result = {}
        for option in options:
            listed = [size for size in sizes if runs[option, size].status == 0]
            failed = [size for size in sizes if runs[option, size].status != 0]
            for size in failed:
                if "out of memory" not in runs[option, size].error_text:
                    raise RuntimeError("%s on %d entries: %r" % (option, size, runs[option, size].error_text))
            result[option] = (max(listed, default=0), min(failed, default=None))
        return result
    finally:
        session.close()


def dosbox_version():
    """The version DOSBox announces, as "0.74-3"."""
    run = subprocess.run(["dosbox", "-version"], capture_output=True, text=True, timeout=60,
                         env=dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy"))
    match = re.search(r"DOSBox version (\S+?),", run.stdout + run.stderr)
    return match.group(1) if match else "(version unknown)"


def readme_table(options, answers):
    """The README's block: what was measured, under which DOSBox, and the
    figures beside their aims."""
    lines = [
        "Measured under DOSBox %s (folders of 8.3 names of full length, which" % dosbox_version(),
        "cost the most; `tests/dos/capacity.py --readme README.md` measures",
        "again and writes this table):",
        "",
        "| what | measured | aim |",
        "|---|---|---|",
    ]
    for option in options:
        aim = "{:,}".format(AIMS[option]) if option in AIMS else ""
        lines.append("| largest folder listed with `%s` | %s entries | %s |" % (option, answers[option], aim))
    return "\n".join(lines) + "\n"


def parse(arguments):
    """The listing options to measure and the README to write, if any."""
    options, readme = [], None
    rest = iter(arguments)
    for argument in rest:
        if argument == "--readme":
            readme = next(rest, None)
            if readme is None:
                sys.exit("--readme needs the README's path")
        else:
            options.append(argument)
    return options or DEFAULT_OPTIONS, readme


def main(arguments):
    options, readme = parse(arguments)
    if readme:
        # Before the long run: a README without the block fails at once.
        readme_section.read(readme, README_BLOCK)
    coarse = largest_listed(options, list(range(100, 4001, 100)))
    answers = {}
    for option in options:
        low, high = coarse[option]
        if high is None:
            answers[option] = "more than {:,}".format(low)
            continue
        fine = largest_listed([option], list(range(low, high)))
        answers[option] = "{:,}".format(fine[option][0])
    print("program file: {:,} bytes".format(os.path.getsize(dosbox.DIRLIST_EXE)))
    for option in options:
        print("largest folder listed with %s: %s entries" % (option, answers[option]))
        if option in LARGEST_LISTED and answers[option] != "{:,}".format(LARGEST_LISTED[option]):
            print("  (LARGEST_LISTED holds {:,})".format(LARGEST_LISTED[option]))
    if readme:
        readme_section.replace(readme, README_BLOCK, readme_table(options, answers))


if __name__ == "__main__":
    main(sys.argv[1:])

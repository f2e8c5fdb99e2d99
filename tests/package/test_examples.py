"""The examples of both manuals are what the program prints: each command
shown is run on the folder the manuals describe, and its output compared
with the text under it."""
import calendar
import os
import re
import shlex
import subprocess
import tempfile
import unittest

import common

MANUAL = os.environ.get("MANUAL", os.path.join(common.SOURCE_DIR, "build", "dirlist.1"))
DOS_MANUAL = os.environ.get("DOS_MANUAL", "")

# The folder C:\WORK of the examples: host name, size (None for a folder),
# time of the last write in UTC, read-only. Folders come after what they
# hold, so that their times stay.
WORK = [
    ("autoexec.bat", 310, "1994-06-02 09:40", False),
    ("command.com", 54645, "1994-05-31 06:22", True),
    ("readme.txt", 1234, "1994-03-07 14:05", False),
    ("release notes.txt", 5120, "1995-01-15 18:03", False),
    ("setup.exe", 40960, "1995-01-15 18:03", False),
    ("src/main.c", 812, "1995-01-16 08:00", False),
    ("src/lib/list.c", 2311, "1995-01-16 08:00", False),
    ("src/lib", None, "1995-01-16 08:00", False),
    ("src", None, "1995-01-16 08:00", False),
    ("games", None, "1994-12-01 12:00", False),
]
CLUSTER = 4096


def make_work(drive, leave_out=()):
    work = os.path.join(drive, "work")
    for name, size, written, read_only in WORK:
        if name in leave_out:
            continue
        path = os.path.join(work, name)
        if size is None:
            os.makedirs(path, exist_ok=True)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as file:
                file.write(b"x" * size)
        moment = calendar.timegm(tuple(int(part) for part in re.split("[- :]", written)) + (0, 0, 0, 0))
        os.utime(path, (moment, moment))
        if read_only:
            os.chmod(path, 0o444)
    return work


def roff_text(line):
    """A line of an example block as the reader sees it."""
    for escape, text in [(r"\-", "-"), (r"\(aq", "'"), (r"\(ti", "~"), (r"\&", ""), (r"\e", "\\")]:
        line = line.replace(escape, text)
    return line


def manual_examples(source):
    """(arguments, expected lines) of every "$ dirlist" line of the page's
    example blocks, the lines up to the next command or the block's end
    being its output."""
    examples = []
    for block in re.findall(r"^\.EX\n(.*?)^\.EE$", source, re.M | re.S):
        current = None
        for line in block.splitlines():
            line = roff_text(line)
            if line.startswith("$ "):
                command = shlex.split(line[2:])
                current = (command[1:], []) if command[0] == "dirlist" else None
                if current is not None:
                    examples.append(current)
            elif current is not None:
                current[1].append(line)
    return examples


def dos_examples(text):
    """(arguments, expected lines) of every prompt line C:\\WORK>DIRLIST of
    the DOS manual; the output is the lines indented as far as the prompt,
    and blank lines, up to the next prompt or text."""
    examples = []
    current = None
    for line in text.splitlines():
        prompt = re.fullmatch(r"    C:\\WORK>DIRLIST(.*)", line)
        if prompt:
            current = (prompt.group(1).split(), [])
            examples.append(current)
        elif current is not None and (line == "" or line.startswith("    ")):
            current[1].append(line[4:])
        else:
            current = None
    for _, lines in examples:
        while lines and lines[-1] == "":
            lines.pop()
    return examples


def on_terminal(command, folder, environment):
    """The lines a command writes to a terminal, as the manuals show them."""
    controller, terminal = os.openpty()
    run = subprocess.Popen(command, stdout=terminal, stderr=subprocess.PIPE, cwd=folder, env=environment)
    os.close(terminal)
    output = b""
    while True:
        try:
            chunk = os.read(controller, 4096)
        except OSError:  # the terminal is gone once the program has ended
            break
        if not chunk:
            break
        output += chunk
    os.close(controller)
    errors = run.stderr.read()
    run.stderr.close()
    assert run.wait() == 0 and errors == b"", (command, errors)
    return output.decode("ascii").replace("\r\n", "\n").splitlines()


class Examples(unittest.TestCase):
    def run_examples(self, examples, leave_out=()):
        self.assertGreater(len(examples), 3)
        with tempfile.TemporaryDirectory() as drive:
            work = make_work(drive, leave_out)
            clusters_here = os.statvfs(drive).f_frsize
            environment = common.fixture_environment(drive)
            environment["TZ"] = "UTC"
            for arguments, expected in examples:
                with self.subTest(arguments):
                    if clusters_here != CLUSTER and any(line.startswith("total") for line in expected):
                        self.skipTest("clusters of %d bytes here" % clusters_here)
                    self.assertEqual(on_terminal([common.DIRLIST] + arguments, work, environment), expected)

    def test_manual_page(self):
        with open(MANUAL, encoding="ascii") as file:
            self.run_examples(manual_examples(file.read()))

    @unittest.skipUnless(DOS_MANUAL, "no DOS manual in this build")
    def test_dos_manual(self):
        # DOS itself keeps no long names: that folder has none.
        with open(DOS_MANUAL, encoding="ascii", newline="") as file:
            text = file.read().replace("\r\n", "\n")
        self.run_examples(dos_examples(text), leave_out=("release notes.txt",))


if __name__ == "__main__":
    unittest.main()

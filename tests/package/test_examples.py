"""The examples of both manuals are what the program prints: each command
shown is run on the folder the manuals describe, and its output compared
with the text under it."""
import os
import re
import shlex
import tempfile
import unittest

import common
from common import harness

MANUAL = os.environ.get("MANUAL", os.path.join(common.SOURCE_DIR, "build", "dirlist.1"))
DOS_MANUAL = os.environ.get("DOS_MANUAL", "")

# The folder C:\WORK of the examples: host name, size (None for a folder),
# time of the last write, read-only. Folders come after what they hold, so
# that their times stay.
WORK = [
    ("autoexec.bat", 310, (1994, 6, 2, 9, 40), False),
    ("command.com", 54645, (1994, 5, 31, 6, 22), True),
    ("readme.txt", 1234, (1994, 3, 7, 14, 5), False),
    ("release notes.txt", 5120, (1995, 1, 15, 18, 3), False),
    ("setup.exe", 40960, (1995, 1, 15, 18, 3), False),
    ("src/main.c", 812, (1995, 1, 16, 8, 0), False),
    ("src/lib/list.c", 2311, (1995, 1, 16, 8, 0), False),
    ("src/lib", None, (1995, 1, 16, 8, 0), False),
    ("src", None, (1995, 1, 16, 8, 0), False),
    ("games", None, (1994, 12, 1, 12, 0), False),
]
CLUSTER = 4096


def make_work(drive, leave_out=()):
    work = os.path.join(drive, "work")
    for name, size, written, read_only in WORK:
        if name in leave_out:
            continue
        path = os.path.join(work, name)
        if size is None:
            harness.make_folder(path, harness.moment(*written))
        else:
            harness.make_file(path, size, harness.moment(*written), 0o444 if read_only else None)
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


class Examples(unittest.TestCase):
    def run_examples(self, examples, leave_out=()):
        self.assertGreater(len(examples), 3)
        with tempfile.TemporaryDirectory() as drive:
            work = make_work(drive, leave_out)
            clusters_here = os.statvfs(drive).f_frsize
            for arguments, expected in examples:
                with self.subTest(arguments):
                    if clusters_here != CLUSTER and any(line.startswith("total") for line in expected):
                        self.skipTest("clusters of %d bytes here" % clusters_here)
                    # As the manuals show them: on the screen.
                    run = harness.run_on_terminal(arguments, drive_c=drive, cwd=work)
                    self.assertEqual((run.status, run.stderr), (0, b""))
                    self.assertEqual(run.lines, expected)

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

"""DIRLIST.EXE under DOSBox: the formats, the orders, -R, several
arguments, the usage path, the terminal width, the heap's limits, and the
agreement of the DOS and the host program on the same folder.

Every run is queued at import and the module runs in one DOSBox session
(setUpModule); the tests read what each run gave. Drive C: is a fixture
folder holding FIX (the listed tree, below the root so that "." and ".."
come as on any DOS) and ETC\\TERMCAP; P: holds the programs.
"""

import math
import os
import subprocess
import time
import unittest

import capacity
import dosbox

session = None
runs = {}
drive_c = None

# What DOSBox reports for every mounted drive: 127 sectors of 512 bytes.
CLUSTER = 127 * 512

# The tree under C:\FIX: path, size (None for a folder), last write.
TREE = [
    ("FIX\\SUB\\DEEP\\Z.H", 3, (1990, 1, 2, 3, 4)),
    ("FIX\\SUB\\DEEP", None, (1991, 2, 3, 4, 5)),
    ("FIX\\SUB\\A.C", 1, (1994, 5, 5, 12, 0)),
    ("FIX\\SUB\\B.C", 65025, (1994, 5, 6, 12, 0)),
    ("FIX\\SUB", None, (1994, 5, 5, 12, 0)),
    ("FIX\\README.TXT", 1234, (1994, 3, 7, 14, 5)),
    ("FIX\\COMMAND.COM", 70000, (1993, 12, 24, 0, 7)),
    ("FIX\\SETUP.EXE", 0, (1995, 1, 1, 9, 30)),
    ("FIX\\AUTOEXEC.BAT", 65025, (1992, 6, 15, 23, 59)),
    ("FIX\\NOTES", 10, (1996, 11, 2, 8, 0)),
    ("FIX", None, (1997, 7, 7, 7, 7)),
]
# By name: what the one-per-line listing of C:\FIX shows.
NAMES = ["autoexec.bat", "command.com", "notes", "readme.txt", "setup.exe", "sub"]

TERMCAP = """wide|a wide terminal:co#132:
narrow:co#40:"""

MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()

# A folder the host and the DOS program must list alike: valid 8.3 names,
# plain writable files. Sizes stay within one block of any drive, since
# the two see different cluster sizes; and as DOSBox gives folders their
# host size where the host drive gives 0, the listings that show sizes or
# blocks take only files.
SAME = [
    ("SAME\\SUB\\INNER.TXT", 5, (1991, 2, 3, 4, 6)),
    ("SAME\\SUB", None, (1991, 2, 3, 4, 5)),
    ("SAME\\A.TXT", 10, (1994, 5, 5, 12, 0)),
    ("SAME\\B.TXT", 0, (1994, 5, 5, 12, 2)),
    ("SAME\\SETUP.EXE", 300, (1993, 12, 24, 0, 7)),
    ("SAME\\README", 512, (1996, 11, 2, 8, 0)),
    ("SAME", None, (1997, 7, 7, 7, 7)),
]
AGREEMENT = [(option, "C:\\SAME") for option in ["-1", "-C", "-x", "-t", "-r", "-R1", "-CF"]] + \
            [(option, "C:\\SAME\\*.?X?") for option in ["-l", "-ls", "-CsF", "-lt", "-s"]]

# Levels of the deepest tree, one letter each: DOSBox takes paths of up to
# 80 characters, D:\\T\\A\\B\\...\\*.* included. Its top folder holds a few
# dozen files besides.
DEPTH = 36
TOP_FILES = ["FILE%04d.TXT" % i for i in range(60)]

# Folder sizes for the limits of memory: a thousand entries, and a folder
# far past what conventional memory holds (the program runs under
# PROBE.EXE here, which holds some of it).
LARGE = {"L1000": 1000, "C450": 450, "OVER": 20000}


# Listings that count blocks, and the drives they ask DOS about (INT 21h
# 36h): each drive once, however many entries and folders.
GEOMETRY_QUESTIONS = [
    ("-ls C:\\FIX D:\\T", 2),
    ("-lR C:\\FIX", 1),
    ("-sR1 D:\\T", 1),
    ("-1", 0),
]


def stamp(moment):
    return time.mktime(moment + (0, 0, 0, -1))


def make_tree(root, tree):
    for path, size, moment in tree:
        full = os.path.join(root, *path.split("\\"))
        if size is None:
            os.makedirs(full, exist_ok=True)
        else:
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(b"x" * size)
        # Folders come after their contents, so their times stay.
        os.utime(full, (stamp(moment), stamp(moment)))


def queue(name, arguments, **options):
    options.setdefault("directory", "C:\\FIX")
    runs[name] = session.run(("DIRLIST " + arguments).strip(), **options)


def setUpModule():
    global session, drive_c
    dosbox.require_dirlist_exe()
    session = dosbox.Session()
    drive_c = session.folder("c")
    make_tree(drive_c, TREE)
    make_tree(drive_c, SAME)
    with open(os.path.join(drive_c, "TERMCAP.ALT"), "w", newline="") as f:
        f.write("wide:co#100:\r\n")
    os.makedirs(os.path.join(drive_c, "ETC"))
    with open(os.path.join(drive_c, "ETC", "TERMCAP"), "w", newline="") as f:
        f.write(dosbox.crlf(TERMCAP.split("\n")))
    session.mount("c", drive_c, label="FIXTURE")
    large = session.folder("large")
    for name, count in LARGE.items():
        capacity.fill_folder(os.path.join(large, name), count)
    session.mount("d", large)
    deep = os.path.join(large, "T")
    os.makedirs(deep)
    for name in TOP_FILES:
        open(os.path.join(deep, name), "wb").close()
    for level in range(DEPTH):
        deep = os.path.join(deep, "ABCDEFGHIJ"[level % 10])
        os.makedirs(deep)
        open(os.path.join(deep, "F.TXT"), "wb").close()

    queue("default", "")
    queue("one per line", "-1 C:\\FIX")
    queue("long", "-l")
    queue("long blocks", "-ls")
    queue("long all", "-la")
    queue("long then columns", "-lC")
    queue("blocks", "-s")
    queue("marks", "-F")
    queue("all", "-a")
    queue("root all", "-1a C:\\")
    queue("root long all", "-la C:\\")
    queue("columns", "-C")
    queue("across", "-Cx")
    queue("columns blocks", "-Cs")
    queue("columns COLUMN", "-C", env={"COLUMN": "40"})
    queue("columns COLUMN blocks", "-Cs", env={"COLUMN": "40"})
    queue("columns TERM", "-C", env={"TERM": "wide"})
    queue("columns TERM without co", "-C", env={"TERM": "unknown", "COLUMN": "40"})
    queue("columns TERMCAP", "-C", env={"TERM": "wide", "TERMCAP": "C:\\TERMCAP.ALT"})
    queue("time", "-t")
    queue("time reversed", "-tr")
    queue("reversed", "-r")
    queue("unsorted", "-f")
    queue("recursive", "-R")
    queue("recursive long", "-Rl C:\\FIX\\SUB")
    queue("arguments", "-1 *.TXT SUB NOTES NOSUCH.XYZ")
    queue("relative dots", "-1 ..\\SUB\\.\\DEEP", directory="C:\\FIX\\SUB")
    queue("drive form", "-1 c:", directory="C:\\FIX\\SUB\\DEEP")
    queue("nothing", "-l *.XYZ")
    queue("usage", "-q", errors=True)
    queue("usage double dash", "--")
    queue("usage late letter", "-lq C:\\FIX")
    queue("large long", "-l D:\\L1000", errors=True)
    queue("large columns", "-C D:\\C450", errors=True)
    queue("out of memory", "-l D:\\OVER", errors=True)
    queue("deep tree", "-R D:\\T", errors=True)
    for option, path in AGREEMENT:
        queue("agree %s %s" % (option, path), "%s %s" % (option, path))
    for arguments, _ in GEOMETRY_QUESTIONS:
        queue("geometry " + arguments, arguments, count="36")
    session.execute()


def tearDownModule():
    if session is not None:
        session.close()


def blocks(size):
    return math.ceil(size / CLUSTER)


def entry_info(path):
    """(attribute, size, moment) of a TREE path as DOSBox reports it."""
    for name, size, moment in TREE:
        if name == path:
            if size is None:
                host = os.stat(os.path.join(drive_c, *path.split("\\"))).st_size
                return 0x10, host, moment
            return 0x20, size, moment
    raise KeyError(path)


def long_line(name, attribute, size, moment, mark=""):
    year, month, day, hour, minute = moment
    text = "d---w" if attribute & 0x10 else "-a--w"
    return "%5s %7u %3s %2u %4u %02u:%02u %s" % (text, size, MONTHS[month - 1], day, year, hour, minute,
                                                name + mark)


class Formats(unittest.TestCase):
    def test_redirected_output_defaults_to_one_per_line(self):
        self.assertEqual(runs["default"].lines, NAMES)
        self.assertEqual(runs["one per line"].lines, NAMES)
        self.assertEqual(runs["default"].status, 0)

    def test_long_listing(self):
        lines = []
        total = blocks(entry_info("FIX")[1]) + blocks(os.stat(drive_c).st_size)  # "." and ".."
        for name in NAMES:
            attribute, size, moment = entry_info("FIX\\" + name.upper())
            total += blocks(size)
            lines.append(long_line(name, attribute, size, moment))
        self.assertEqual(runs["long"].lines, ["total %d" % total] + lines)
        self.assertEqual(runs["long blocks"].lines,
                         ["total %d" % total] + ["%4u %s" % (blocks(entry_info("FIX\\" + n.upper())[1]), line)
                                                 for n, line in zip(NAMES, lines)])

    def test_long_listing_with_all_shows_dots(self):
        lines = runs["long all"].lines
        fix = entry_info("FIX")
        self.assertEqual(lines[1], long_line(".", *fix))
        self.assertEqual(lines[2].split()[-1], "..")
        self.assertEqual(lines[3:], runs["long"].lines[1:])

    def test_long_then_columns_fills_the_name(self):
        line = runs["long then columns"].lines[1]
        self.assertEqual(line, long_line("autoexec.bat", *entry_info("FIX\\AUTOEXEC.BAT")) + " " * 4)

    def test_blocks_and_marks(self):
        sizes = [entry_info("FIX\\" + name.upper())[1] for name in NAMES]
        total = sum(blocks(size) for size in sizes) + blocks(entry_info("FIX")[1]) + blocks(
            os.stat(drive_c).st_size)
        self.assertEqual(runs["blocks"].lines,
                         ["total %d" % total] + ["%4u %s" % (blocks(s), n) for s, n in zip(sizes, NAMES)])
        self.assertEqual(runs["marks"].lines,
                         ["autoexec.bat*", "command.com*", "notes", "readme.txt", "setup.exe*", "sub\\"])

    def test_all_shows_dots(self):
        self.assertEqual(runs["all"].lines, [".", ".."] + NAMES)

    def test_all_in_the_root_shows_the_volume_label(self):
        # DOSBox gives "." and ".." in a root too, and its label there.
        self.assertEqual(runs["root all"].lines, [".", "..", "etc", "fix", "fixture", "same", "termcap.alt"])
        label = [line for line in runs["root long all"].lines if line.endswith(" fixture")]
        self.assertEqual(len(label), 1)
        self.assertTrue(label[0].startswith("v---w       0 "), label[0])


def block_columns(width, rows):
    """The -Cs listing of C:\\FIX: the total, then the rows of the given
    entries of NAMES, each "%4u name" filled to the width."""
    counts = [blocks(entry_info("FIX\\" + name.upper())[1]) for name in NAMES]
    cells = ["%4u %s" % (count, name) for count, name in zip(counts, NAMES)]
    return ["total %d" % sum(counts)] + ["".join(cells[i].ljust(width) for i in row).rstrip() for row in rows]


class Columns(unittest.TestCase):
    def test_down_and_across_at_80(self):
        self.assertEqual(runs["columns"].lines,
                         ["autoexec.bat    notes           setup.exe", "command.com     readme.txt      sub"])
        self.assertEqual(runs["across"].lines,
                         ["autoexec.bat    command.com     notes           readme.txt      setup.exe", "sub"])

    def test_blocks_at_80(self):
        self.assertEqual(runs["columns blocks"].lines, block_columns(24, [[0, 2, 4], [1, 3, 5]]))

    def test_width_from_column(self):
        self.assertEqual(runs["columns COLUMN"].lines,
                         ["autoexec.bat  readme.txt", "command.com   setup.exe", "notes         sub"])
        self.assertEqual(runs["columns TERM without co"].lines, runs["columns COLUMN"].lines)
        self.assertEqual(runs["columns COLUMN blocks"].lines, block_columns(19, [[0, 3], [1, 4], [2, 5]]))

    def test_width_from_the_termcap_file(self):
        # 132 columns: nine of 14.
        self.assertEqual(runs["columns TERM"].lines,
                         ["autoexec.bat  command.com   notes         readme.txt    setup.exe     sub"])
        # 100 columns from the file TERMCAP names: seven of 14.
        self.assertEqual(runs["columns TERMCAP"].lines, runs["columns TERM"].lines)


class Orders(unittest.TestCase):
    def by_time(self):
        moments = {name: entry_info("FIX\\" + name.upper())[2] for name in NAMES}
        return sorted(NAMES, key=lambda name: moments[name], reverse=True)

    def test_time_newest_first(self):
        self.assertEqual(runs["time"].lines, self.by_time())
        self.assertEqual(runs["time reversed"].lines, self.by_time()[::-1])

    def test_reversed_names(self):
        self.assertEqual(runs["reversed"].lines, NAMES[::-1])

    def test_unsorted_keeps_the_search_order(self):
        self.assertEqual(sorted(runs["unsorted"].lines), NAMES)


class Walk(unittest.TestCase):
    def test_recursive(self):
        self.assertEqual(runs["recursive"].text,
                         "\nc:\\fix\\ :\n" + "".join(name + "\n" for name in NAMES)
                         + "\nc:\\fix\\sub\\ :\na.c\nb.c\ndeep\n"
                         + "\nc:\\fix\\sub\\deep\\ :\nz.h\n")

    def test_recursive_long(self):
        sub = entry_info("FIX\\SUB")
        deep = entry_info("FIX\\SUB\\DEEP")
        fix = entry_info("FIX")
        a = entry_info("FIX\\SUB\\A.C")
        b = entry_info("FIX\\SUB\\B.C")
        self.assertEqual(runs["recursive long"].lines, [
            "", "c:\\fix\\sub\\ :",
            "total %d" % (blocks(sub[1]) + blocks(fix[1]) + 1 + 2 + blocks(deep[1])),
            long_line("a.c", *a), long_line("b.c", *b), long_line("deep", *deep),
            "", "c:\\fix\\sub\\deep\\ :",
            "total %d" % (blocks(deep[1]) + blocks(sub[1]) + 1),
            long_line("z.h", *entry_info("FIX\\SUB\\DEEP\\Z.H")),
        ])

    def test_several_arguments_merge_into_one_listing(self):
        self.assertEqual(runs["arguments"].lines, ["a.c", "b.c", "deep", "notes", "readme.txt"])

    def test_relative_paths_and_drive_forms(self):
        self.assertEqual(runs["relative dots"].lines, ["z.h"])
        self.assertEqual(runs["drive form"].lines, ["z.h"])

    def test_nothing_matches(self):
        self.assertEqual(runs["nothing"].output, b"")
        self.assertEqual(runs["nothing"].status, 0)


class Geometry(unittest.TestCase):
    def test_each_drive_is_asked_once(self):
        for arguments, drives in GEOMETRY_QUESTIONS:
            with self.subTest(arguments):
                run = runs["geometry " + arguments]
                self.assertEqual((run.status, run.error_text), (0, ""))
                self.assertNotEqual(run.output, b"")
                self.assertEqual(run.calls, drives)


class Usage(unittest.TestCase):
    def test_unknown_letter_prints_usage_and_fails(self):
        for name in ("usage", "usage double dash", "usage late letter"):
            with self.subTest(name):
                run = runs[name]
                self.assertEqual(run.status, 1)
                self.assertEqual(len(run.lines), 2, run.text)
                self.assertIn(dosbox.VERSION, run.lines[0])
                self.assertEqual(run.lines[1], "usage: DIRLIST [-aCfFlrRstx1] [directories]")
        self.assertEqual(runs["usage"].errors, b"")


class Memory(unittest.TestCase):
    def test_a_thousand_entries_list_long(self):
        run = runs["large long"]
        self.assertEqual(run.error_text, "")
        self.assertEqual(run.status, 0)
        self.assertEqual(len(run.lines), 1 + LARGE["L1000"])
        self.assertEqual(run.lines[-1], long_line("f0000999.dat", 0x20, 0, run_moment(run.lines[-1])))

    def test_450_entries_list_in_columns(self):
        run = runs["large columns"]
        self.assertEqual(run.error_text, "")
        self.assertEqual(run.status, 0)
        names = " ".join(run.lines).split()
        self.assertEqual(names, ["f%07d.dat" % i for i in sorted(range(LARGE["C450"]), key=lambda i: (i % 90, i))])

    def test_deepest_tree_lists(self):
        run = runs["deep tree"]
        self.assertEqual(run.error_text, "")
        expected = ""
        path = "d:\\t\\"
        expected += "\n%s :\na\n%s" % (path, "".join(name.lower() + "\n" for name in TOP_FILES))
        for level in range(DEPTH):
            path += "abcdefghij"[level % 10] + "\\"
            below = ["abcdefghij"[(level + 1) % 10]] if level + 1 < DEPTH else []
            expected += "\n%s :\n%s" % (path, "".join(name + "\n" for name in sorted(below + ["f.txt"])))
        self.assertEqual(run.text, expected)

    def test_exhausted_heap_ends_with_the_message_and_status_1(self):
        run = runs["out of memory"]
        self.assertEqual(run.status, 1)
        self.assertRegex(run.error_text,
                         r"^FATAL ERROR: out of memory; failed in (myMalloc|myRealloc|AllocateString)\(\)\n$")
        self.assertEqual(run.output, b"")


def run_moment(line):
    """The moment a long line shows, for files whose time the test did
    not choose."""
    fields = line.split()
    hour, minute = fields[5].split(":")
    return int(fields[4]), MONTHS.index(fields[2]) + 1, int(fields[3]), int(hour), int(minute)


class AgreementWithTheHostProgram(unittest.TestCase):
    """The same folder through the host drive (C: mapped to the fixture
    folder) and through DOS gives the same bytes, CR LF read as LF."""

    @classmethod
    def setUpClass(cls):
        cls.host = dosbox.host_program()

    @classmethod
    def run_host(cls, option, path):
        env = {name: value for name, value in os.environ.items() if name not in ("TERM", "COLUMN", "TERMCAP")}
        env["DIRLIST_DRIVE_C"] = drive_c
        run = subprocess.run([cls.host, option, path], env=env, capture_output=True, timeout=60)
        return run.stdout, run.returncode

    def test_same_bytes(self):
        for option, path in AGREEMENT:
            with self.subTest(option=option, path=path):
                output, status = self.run_host(option, path)
                dos = runs["agree %s %s" % (option, path)]
                self.assertNotEqual(dos.output, b"")
                self.assertEqual(output.decode("latin-1"), dos.text)
                self.assertEqual(status, dos.status)


if __name__ == "__main__":
    unittest.main()

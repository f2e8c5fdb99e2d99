"""The host program listing fixture folders in every format."""
import os
import unittest

from harness import FixtureTest, make_file, make_folder, moment, run, run_on_terminal


class Listing(FixtureTest):
    """C: is the fixture root; the current directory is C:\\WORK."""

    def setUp(self):
        super().setUp()
        work = self.path("WORK")
        make_file(os.path.join(work, "README.TXT"), 1234, moment(1994, 3, 7, 14, 5))
        make_file(os.path.join(work, "SETUP.EXE"), 100, moment(1995, 1, 2, 0, 30))
        make_file(os.path.join(work, "notes.txt"), 5000, moment(1994, 3, 7, 14, 5, 2))
        make_file(os.path.join(work, "longfilename.text"), 0, moment(2001, 12, 25, 9, 7))
        make_file(os.path.join(work, "RO.TXT"), 1, moment(1990, 6, 9, 23, 59), mode=0o444)
        make_file(os.path.join(work, "SUB", "INNER.TXT"), 10, moment(1993, 5, 5, 10, 0))
        os.utime(os.path.join(work, "SUB"), (moment(1993, 5, 5, 10, 0),) * 2)
        make_folder(work, moment(1992, 2, 2))
        self.cluster = os.statvfs(self.root).f_frsize
        self.work = work

    def blocks(self, size):
        return -(-size // self.cluster)

    def list(self, *args, **kwargs):
        result = run(args, drive_c=self.root, cwd=self.work, **kwargs)
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.status, 0)
        return result.text

    def test_one_per_line_is_the_default_on_a_pipe(self):
        names = "longfi~1.tex\nnotes.txt\nreadme.txt\nro.txt\nsetup.exe\nsub\n"
        self.assertEqual(self.list(), names)
        self.assertEqual(self.list("-1"), names)
        self.assertEqual(self.list("."), names)
        self.assertEqual(self.list("-a"), ".\n..\n" + names)
        self.assertEqual(self.list("-F"), names.replace("setup.exe", "setup.exe*").replace("sub\n", "sub\\\n"))

    def test_long_listing(self):
        total = sum(self.blocks(size) for size in (1234, 100, 5000, 0, 1, 0, 0, 0))
        self.assertEqual(self.list("-l"),
                         "total %d\n" % total +
                         "-a--w       0 Dec 25 2001 09:07 longfi~1.tex\n"
                         "-a--w    5000 Mar  7 1994 14:05 notes.txt\n"
                         "-a--w    1234 Mar  7 1994 14:05 readme.txt\n"
                         "-a--o       1 Jun  9 1990 23:59 ro.txt\n"
                         "-a--w     100 Jan  2 1995 00:30 setup.exe\n"
                         "d---w       0 May  5 1993 10:00 sub\n")
        with_blocks = self.list("-ls").splitlines()
        self.assertEqual(with_blocks[2], "%4d -a--w    5000 Mar  7 1994 14:05 notes.txt" % self.blocks(5000))

    def test_orders(self):
        self.assertEqual(self.list("-t").split(), ["longfi~1.tex", "setup.exe", "notes.txt", "readme.txt",
                                                   "sub", "ro.txt"])
        self.assertEqual(self.list("-tr").split(), ["ro.txt", "sub", "readme.txt", "notes.txt", "setup.exe",
                                                    "longfi~1.tex"])
        self.assertEqual(self.list("-r").split(), ["sub", "setup.exe", "ro.txt", "readme.txt", "notes.txt",
                                                   "longfi~1.tex"])

    def test_columns(self):
        down = self.list("-C", env={"COLUMN": "80"})
        self.assertEqual(down, "longfi~1.tex    readme.txt      setup.exe\n"
                               "notes.txt       ro.txt          sub\n")
        across = self.list("-Cx", env={"COLUMN": "80"})
        self.assertEqual(across, "longfi~1.tex    notes.txt       readme.txt      ro.txt          setup.exe\n"
                                 "sub\n")
        wide = self.list("-C", env={"COLUMN": "100"})
        self.assertEqual(wide, "longfi~1.tex  notes.txt     readme.txt    ro.txt        setup.exe     sub\n")
        blocks = self.list("-Cs", env={"COLUMN": "80"}).splitlines()
        self.assertEqual(blocks[0], "total %d" % sum(self.blocks(s) for s in (1234, 100, 5000, 0, 1, 0)))

    def test_columns_are_the_default_on_a_terminal(self):
        result = run_on_terminal([], drive_c=self.root, cwd=self.work, env={"COLUMN": "80"})
        self.assertEqual(result.status, 0)
        self.assertEqual(result.text, "longfi~1.tex    readme.txt      setup.exe\n"
                                      "notes.txt       ro.txt          sub\n")
        one = run_on_terminal(["-1"], drive_c=self.root, cwd=self.work)
        self.assertEqual(one.text.split("\n")[0], "longfi~1.tex")

    def test_width_from_the_window_then_the_terminal_description(self):
        terminfo = os.environ.get("TEST_TERMINFO_DIR")
        if not terminfo:
            self.skipTest("no compiled terminal descriptions")
        # (TERM, COLUMN, the window's columns (None: no terminal, 0: a
        # window that reports none), names on the first line of -Cx)
        cases = [("dirlist132", "40", None, 6), ("dirlistnocols", "40", None, 2), ("nosuchterminal", "100", None, 6),
                 ("dirlist132", "100", 40, 2), ("dirlistnocols", "100", 50, 3), (None, "100", 40, 2),
                 ("dirlist132", "40", 0, 6), ("dirlistnocols", "40", 0, 2), (None, None, 0, 5)]
        for term, column, window, per_line in cases:
            env = {"TERMINFO": terminfo}
            env.update({name: value for name, value in (("TERM", term), ("COLUMN", column)) if value is not None})
            if window is None:
                result = run(["-Cx"], drive_c=self.root, cwd=self.work, env=env)
            else:
                result = run_on_terminal(["-Cx"], drive_c=self.root, cwd=self.work, env=env, columns=window)
            first = result.text.splitlines()[0]
            self.assertEqual(len(first.split()), per_line, (term, column, window, first))

    def test_recursive(self):
        self.assertEqual(self.list("-R"),
                         "\nc:\\work\\ :\nlongfi~1.tex\nnotes.txt\nreadme.txt\nro.txt\nsetup.exe\nsub\n"
                         "\nc:\\work\\sub\\ :\ninner.txt\n")
        self.assertEqual(self.list("-R", "SUB", "c:/work/sub"),
                         "\nc:\\work\\sub\\ :\ninner.txt\n" * 2)

    def test_several_arguments_make_one_listing(self):
        self.assertEqual(self.list("*.TXT", "nomatch", "SUB"),
                         "inner.txt\nnotes.txt\nreadme.txt\nro.txt\n")
        self.assertEqual(self.list("nomatch"), "")
        self.assertEqual(self.list("*.exe", "*.EXE"), "setup.exe\nsetup.exe\n")

    def test_drive_forms(self):
        self.assertEqual(self.list("\\"), "work\n")
        self.assertEqual(self.list("c:/"), "work\n")
        self.assertEqual(self.list("c:", "-l"), self.list())  # after a path, -l is a path too
        self.assertEqual(self.list("c:"), self.list())
        self.assertEqual(self.list("q:"), "")
        self.assertEqual(self.list("sub."), "inner.txt\n")  # DOS reads SUB. as SUB


if __name__ == "__main__":
    unittest.main()

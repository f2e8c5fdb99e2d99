"""Many names typed in one folder, as a shell's * hands them over: the
listing is that of the folder, and the folder's names are read once
however many arguments name its entries."""
import os
import random
import tempfile
import unittest

from harness import FixtureTest, make_file, moment, run

# LeakSanitizer cannot stop a program that strace traces; the other runs
# check it.
QUIET = {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"}


class ManyArguments(FixtureTest):
    def setUp(self):
        super().setUp()
        self.folder = self.path("many")
        chosen = random.Random(16)
        self.names = []
        for i in range(300):
            # Valid 8.3 names, long names that share a stem, names equal but
            # for case, and a few with blanks.
            name = ["f%03d.txt" % i, "Camera export %03d.jpeg" % i, "Case%d.C" % (i // 2) if i % 2 else
                    "case%d.c" % (i // 2), "with blank %d" % i][i % 4]
            make_file(os.path.join(self.folder, name), chosen.randrange(100_000), moment(1990 + i % 30, 1 + i % 12, 1))
            self.names.append(name)
        make_file(self.path("other", "sub", "inner.txt"), 5)
        chosen.shuffle(self.names)

    def listing(self, arguments, prefix=(), env=None):
        done = run(arguments, drive_c=self.root, cwd=self.folder, prefix=prefix, env=env)
        self.assertEqual((done.stderr, done.status), (b"", 0))
        return done.stdout

    def test_every_name_lists_as_the_whole_folder(self):
        for options in (["-1"], ["-l"], ["-C"], ["-t"], ["-sr"]):
            with self.subTest(options=options):
                self.assertEqual(self.listing(options + self.names), self.listing(options))

    def test_names_between_other_folders_list_as_each_alone(self):
        arguments = (self.names[:100] + ["..\\other\\sub"] + self.names[100:200]
                     + ["..\\other\\sub\\inner.txt", "..\\many\\f001.txt", "F001.TXT", "camera~1.jpe"])
        alone = b"".join(self.listing(["-1", name]) for name in arguments)
        listed = self.listing(["-1"] + arguments)
        self.assertEqual(sorted(listed.split(b"\n")), sorted(alone.split(b"\n")))

    def test_the_folder_is_read_once(self):
        log = os.path.join(tempfile.mkdtemp(dir=self.root), "calls")
        for options in (["-1"], ["-l"]):
            with self.subTest(options=options):
                self.listing(options + self.names, env=QUIET,
                             prefix=("strace", "-o", log, "-qq", "-e", "trace=openat,open", "--"))
                with open(log) as calls:
                    opened = [call for call in calls if '"%s"' % self.folder in call]
                self.assertEqual(len(opened), 1)


if __name__ == "__main__":
    unittest.main()

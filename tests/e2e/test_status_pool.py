"""Folders large enough that the status of their entries is asked by the
pool of threads list byte for byte, with the same exit status, as from the
lister that asks every entry's status on one thread: every kind of entry,
a link back up the path, entries whose status cannot be had, a tree."""
import os
import shutil
import tempfile
import unittest

from harness import make_file, make_folder, moment, run

AS_NOBODY = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--") if os.geteuid() == 0 else ()
SERIAL_STATUS = os.path.abspath(os.environ.get("DIRLIST_SERIAL_STATUS", "build/tests/dirlist_serial_status"))

# More entries than the fewest the pool is set going for, in each folder.
MANY = 80


def fill(folder, count, first_year):
    for i in range(count):
        name = ["plain%02d.txt" % i, "Long name number %d.text" % i, ".hidden%d" % i, "RO%d.DAT" % i][i % 4]
        make_file(os.path.join(folder, name), i * 1013, moment(first_year + i % 40, 1 + i % 12, 1 + i % 28),
                  mode=0o444 if i % 4 == 3 else None)


class StatusPool(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="dirlist-e2e-")
        os.chmod(cls.scratch, 0o755)
        root = cls.root = os.path.join(cls.scratch, "c")
        fill(root, MANY, 1980)
        for i in range(6):
            fill(os.path.join(root, "sub%d" % i), MANY // 2 + i * 7, 1990 + i)
            make_folder(os.path.join(root, "sub%d" % i), moment(2000 + i, 2, 3))
        fill(os.path.join(root, "noscan"), MANY, 1985)
        os.chmod(os.path.join(root, "noscan"), 0o444)  # its names, but not their status
        fill(os.path.join(root, "rodir"), MANY, 1987)
        os.chmod(os.path.join(root, "rodir"), 0o555)
        os.symlink("plain00.txt", os.path.join(root, "tofile"))
        os.symlink("sub0", os.path.join(root, "todir"))
        os.symlink("nowhere", os.path.join(root, "dangling"))
        os.symlink("loop", os.path.join(root, "loop"))
        os.symlink(".", os.path.join(root, "up"))
        os.symlink("..", os.path.join(root, "sub1", "up"))
        os.mkfifo(os.path.join(root, "fifo"))

    @classmethod
    def tearDownClass(cls):
        for name in ("rodir", "noscan"):
            os.chmod(os.path.join(cls.root, name), 0o755)
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def listing(self, arguments, program):
        done = run(arguments, drive_c=self.root, cwd=self.root, program=program, prefix=AS_NOBODY)
        self.assertEqual(done.stderr, b"")
        return done.stdout, done.status

    def test_every_status_listing_as_asked_one_by_one(self):
        for options in ("-l", "-la", "-laR", "-s", "-sa", "-t", "-tra", "-lR", "-laF"):
            for arguments in ([], ["noscan"], ["rodir", "sub1"], ["*.*", "sub2\\*.txt"]):
                command = [options] + arguments
                with self.subTest(command=command):
                    listed = self.listing(command, program=os.environ.get("DIRLIST", "build/dirlist"))
                    self.assertEqual(listed, self.listing(command, program=SERIAL_STATUS))
                    if arguments != ["noscan"]:  # system entries: shown with -a only
                        self.assertNotEqual(listed[0], b"")


if __name__ == "__main__":
    unittest.main()

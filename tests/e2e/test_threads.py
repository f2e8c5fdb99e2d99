"""Listings whose work the host drive shares out to threads list byte for
byte, with the same exit status, as from the lister that does all of it on
one thread: folders large enough that their entries' status is asked by
the pool (every kind of entry, a link back up the path, entries whose
status cannot be had), and trees whose folders are read ahead (hidden
folders, folders that cannot be read, links across the tree)."""
import os
import unittest

from harness import ListedAsNobody, make_file, make_folder, moment
ONE_THREAD = os.path.abspath(os.environ.get("DIRLIST_ONE_THREAD", "build/tests/dirlist_one_thread"))

# More entries than the fewest the pool is set going for, in each folder.
MANY = 80
# Descriptors enough for the lister alone, far fewer than the tree's folders.
FEW_DESCRIPTORS = 12
# Subfolders of one folder, read ahead together.
WIDE = 40
RACES = 8


def fill(folder, count, first_year):
    for i in range(count):
        name = ["plain%02d.txt" % i, "Long name number %d.text" % i, ".hidden%d" % i, "RO%d.DAT" % i][i % 4]
        make_file(os.path.join(folder, name), i * 1013, moment(first_year + i % 40, 1 + i % 12, 1 + i % 28),
                  mode=0o444 if i % 4 == 3 else None)


class Threads(ListedAsNobody):
    LOCKED = ("rodir", "noscan", "tree/locked", "tree/top3/noscan")

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        root = cls.root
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
        # A tree of many small folders, some hidden, one that cannot be
        # read, links to folders already read and back up the tree.
        tree = os.path.join(root, "tree")
        for top in range(5):
            for inner in range(4):
                for leaf in ("a", ".b", "Long leaf name"):
                    folder = os.path.join(tree, "top%d" % top, "inner%d" % inner, leaf)
                    fill(folder, 3 + top + inner, 1995)
        for wide in range(WIDE):
            fill(os.path.join(tree, "wide", "w%02d" % wide), 2, 2001)
        make_folder(os.path.join(tree, "locked", "cannot"))
        os.chmod(os.path.join(tree, "locked"), 0o311)  # searched, but not read
        fill(os.path.join(tree, "top3", "noscan"), 9, 1999)
        os.chmod(os.path.join(tree, "top3", "noscan"), 0o444)  # read, but not searched
        os.symlink("../top1", os.path.join(tree, "top0", "across"))
        os.symlink("../..", os.path.join(tree, "top2", "inner1", "back"))

    def test_every_tree_as_read_one_folder_after_another(self):
        for options in ("-R", "-Ra", "-RaF", "-lR", "-laR", "-sRa", "-CR", "-Rf"):
            for arguments in ([], ["tree"], ["tree\\top0", "tree\\top1", "tree"], ["tree\\locked"]):
                command = [options] + arguments
                with self.subTest(command=command):
                    listed = self.listing(command)
                    self.assertEqual(listed, self.listing(command, program=ONE_THREAD))
                    self.assertNotEqual(listed[0], b"")

    def test_a_tree_under_a_low_limit_of_open_folders(self):
        # Folders read ahead hold descriptors; the walk's own must not fail.
        low = ("prlimit", "--nofile=%d" % FEW_DESCRIPTORS, "--")
        # The threads race the walk: a few runs each to meet the race.
        for options in ("-R", "-lR"):
            expected = self.listing([options, "tree"], program=ONE_THREAD)
            for attempt in range(RACES):
                with self.subTest(options=options, attempt=attempt):
                    self.assertEqual(self.listing([options, "tree"], prefix=low), expected)

    def test_every_status_listing_as_asked_one_by_one(self):
        for options in ("-l", "-la", "-laR", "-s", "-sa", "-t", "-tra", "-lR", "-laF"):
            for arguments in ([], ["noscan"], ["rodir", "sub1"], ["*.*", "sub2\\*.txt"]):
                command = [options] + arguments
                with self.subTest(command=command):
                    listed = self.listing(command)
                    self.assertEqual(listed, self.listing(command, program=ONE_THREAD))
                    if arguments != ["noscan"]:  # system entries: shown with -a only
                        self.assertNotEqual(listed[0], b"")


if __name__ == "__main__":
    unittest.main()

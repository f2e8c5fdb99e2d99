"""What a drive setting names: a folder, a disk image, a CD image, one
partition of a hard disk (disk.img:N); and a setting that names nothing
usable, which leaves its letter unmapped and makes a listing that reaches
that letter incomplete (status 2, no message), unlike a letter never set
or set to nothing."""
import os
import shutil
import tempfile
import unittest

import cd_images
from fat_images import FAT_PARTITIONS, Image, make_partitioned_disk
from harness import AS_NOBODY, run


class Settings(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="dirlist-settings-")
        os.chmod(cls.folder, 0o755)
        cls.disk = make_partitioned_disk(cls.path("disk.img"))
        floppy = Image.floppy(cls.path("floppy.img"), kilobytes=360)
        floppy.put("A.TXT", 1)
        damaged = Image.floppy(cls.path("damaged.img"), kilobytes=360)
        damaged.write_at(11, b"\x00\x00")  # no size of a sector
        # A FAT image whose name ends as a partition's setting does.
        shutil.copyfile(cls.path("floppy.img"), cls.path("whole.img:2"))
        with open(cls.path("text.txt"), "w") as text:
            text.write("no image\n" * 100)
        shutil.copyfile(cls.path("floppy.img"), cls.path("unreadable.img"))
        os.chmod(cls.path("unreadable.img"), 0)
        os.makedirs(cls.path("shut", "inner"))
        os.chmod(cls.path("shut"), 0)
        cd = cd_images.CdImage.make(cls.path("cd.iso"), cd_images.make_tree(cls.path("tree"), {"F.TXT": (1, (1994, 1, 1))}),
                                    "CD")
        shutil.copyfile(cd.path, cls.path("no-descriptor.iso"))
        cd_images.CdImage(cls.path("no-descriptor.iso")).write_at(16 * cd_images.SECTOR + 1, b"CD002")
        with open(cls.path("no-image.cue"), "w") as sheet:
            sheet.write('FILE "nosuch.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n')

    @classmethod
    def tearDownClass(cls):
        os.chmod(cls.path("shut"), 0o755)
        shutil.rmtree(cls.folder, ignore_errors=True)

    @classmethod
    def path(cls, *parts):
        return os.path.join(cls.folder, *parts)

    def dirlist(self, settings, *arguments):
        """Output and status of a run as nobody with the letters set, and
        nothing on standard error."""
        env = {"DIRLIST_DRIVE_%s" % letter: value for letter, value in settings.items()}
        done = run(arguments, cwd=self.folder, env=env, prefix=AS_NOBODY)
        self.assertEqual(done.stderr, b"")
        return done.text, done.status

    def test_each_partition_is_a_drive_of_its_own(self):
        # 1 and 2 are the table's entries, 5 and 6 the logical drives of
        # its extended partition, in their chain's order; a bare disk is
        # its first FAT partition.
        for number in FAT_PARTITIONS:
            with self.subTest(partition=number):
                listing, status = self.dirlist({"D": self.path("disk.img:%d" % number)}, "-1R", "d:\\")
                self.assertEqual((listing, status),
                                 ("\nd:\\ :\ndir%d\npart%d.txt\n\nd:\\dir%d\\ :\nin%d.c\n" % ((number,) * 4), 0))
        self.assertEqual(self.dirlist({"D": self.path("disk.img")}, "-1", "d:\\"), ("dir1\npart1.txt\n", 0))
        # Side by side, each with its own cluster size.
        listing, status = self.dirlist({"D": self.path("disk.img:2"), "E": self.path("disk.img:5")}, "-s",
                                       "d:\\part2.txt", "e:\\part5.txt")
        self.assertEqual((listing, status), ("total 11\n   1 part2.txt\n  10 part5.txt\n", 0))

    def test_a_name_that_is_a_file_is_the_whole_file(self):
        self.assertEqual(self.dirlist({"A": self.path("whole.img:2")}, "-1", "a:\\"), ("a.txt\n", 0))

    def test_a_setting_that_names_nothing_usable(self):
        # The letter lists nothing, and the listing is not complete.
        unusable = {
            "no such file": self.path("nosuch.img"),
            "no such partition file": self.path("nosuch.img:1"),
            "a file that is no image": self.path("text.txt"),
            "a folder that cannot be reached": self.path("shut", "inner"),
            "an image that cannot be read": self.path("unreadable.img"),
            "a boot sector that is refused": self.path("damaged.img"),
            "a CD image without its volume descriptor": self.path("no-descriptor.iso"),
            "a cue sheet naming no image": self.path("no-image.cue"),
            "the extended partition": self.path("disk.img:3"),
            "a partition of no FAT type": self.path("disk.img:4"),
            "a number past the partitions": self.path("disk.img:7"),
            "the number 0": self.path("disk.img:0"),
            "a partition of a volume image": self.path("floppy.img:1"),
        }
        for case, value in unusable.items():
            with self.subTest(case=case):
                self.assertEqual(self.dirlist({"A": value}, "-l", "a:"), ("", 2))
                self.assertEqual(self.dirlist({"A": value}, "-lR", "a:\\sub\\*.*"), ("", 2))
                # Another letter's listing goes on in full.
                self.assertEqual(self.dirlist({"A": value, "B": self.path("floppy.img")}, "-1", "a:", "b:"),
                                 ("a.txt\n", 2))
                # Never reached, it changes nothing.
                self.assertEqual(self.dirlist({"A": value, "B": self.path("floppy.img")}, "-1", "b:"), ("a.txt\n", 0))

    def test_the_current_drive_set_to_nothing_usable(self):
        # C: is the current drive: a listing of it, by no letter, reaches it.
        self.assertEqual(self.dirlist({"C": self.path("nosuch")}, "-1"), ("", 2))
        self.assertEqual(self.dirlist({"C": self.path("nosuch")}, "-1", "x.c"), ("", 2))

    def test_a_letter_never_set_or_set_to_nothing(self):
        for settings in ({}, {"A": ""}):
            with self.subTest(settings=settings):
                self.assertEqual(self.dirlist(settings, "-l", "a:"), ("", 0))
        # C: set to nothing is the host root, as unset.
        listing, status = self.dirlist({"C": ""}, "-1", "c:\\")
        self.assertEqual(status, 0)
        self.assertNotEqual(listing, "")


if __name__ == "__main__":
    unittest.main()

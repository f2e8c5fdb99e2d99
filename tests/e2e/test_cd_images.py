"""CD images as drives of the host program: ISO 9660 images that
genisoimage makes, their raw sectors with and without a cue sheet, and
damaged images, listed as DOS's CD-ROM extensions show a CD."""
import os
import shutil
import tempfile
import unittest

import cd_images
from harness import run

TREE_FAILED = b"FATAL ERROR: something wrong in CreateFileTableChain()\n"

# plain.iso as DOS shows it: level 1 names as the maker mapped them, the
# hidden file and folder, sizes and the records' dates as they stand (1975
# wraps round past 2107, as DOS packs the year), "." and ".." in each
# subfolder and none in the root, and the label in the root.
PLAIN_TREE = """
e:\\ :
total 51
-a--w       8 Feb  2 2001 02:02 abcdefgh
-a--w      50 Jun  6 1996 06:06 a_long_f.tex
-a--w       1 Jun  1 2050 12:00 future.txt
v---w       0 ???  0 1980 00:00 gamedisc
-a-hw      10 Mar  8 1994 00:00 hidden.dat
-a--w      11 Apr  4 2003 04:04 jp01.txt
-a--w      12 Apr  4 2003 04:04 jp02.txt
-a--w       6 Sep  9 1999 09:09 longname.txt
-a--w       3 Jul  7 1997 07:07 lower.txt
-a--w       7 Jan  1 2000 00:00 mixedcas.txt
-a--w       5 May  5 1995 05:05 noext
-a--w       1 Jan  1 2103 00:00 old.txt
-a--w    1234 Mar  7 1994 14:05 readme.txt
d--hw    2048 Jan  1 1991 00:00 secret
-a--w   70000 Dec 24 1993 00:07 setup.exe
d---w    2048 Jan  1 1990 01:01 sub
-a--w       4 Aug  8 1998 08:08 two_dots.tgz
-a--w       9 Mar  3 2002 03:03 x.lon

e:\\secret\\ :
total 3
d---w    2048 Jan  1 1991 00:00 .
d---w    2048 Jan  1 1993 00:00 ..
-a--w       2 Jan  2 1991 00:00 inside.txt

e:\\sub\\ :
total 53
d---w    2048 Jan  1 1990 01:01 .
d---w    2048 Jan  1 1993 00:00 ..
-a--w  100000 Jan  2 1990 03:04 big.bin
d---w    2048 Mar  3 1990 03:03 deep
d---w    2048 Jan  1 1991 01:01 lowerdir

e:\\sub\\deep\\ :
total 3
d---w    2048 Mar  3 1990 03:03 .
d---w    2048 Jan  1 1990 01:01 ..
-a--w     513 Apr  4 1990 04:04 in.c

e:\\sub\\lowerdir\\ :
total 3
d---w    2048 Jan  1 1991 01:01 .
d---w    2048 Jan  1 1990 01:01 ..
-a--w       1 Jan  1 1991 01:01 x.h
"""

# The names of the root's records, and the root as -1a lists them: the
# label, which comes from the volume descriptor, with them.
PLAIN_RECORDS = ["abcdefgh", "a_long_f.tex", "future.txt", "hidden.dat", "jp01.txt", "jp02.txt", "longname.txt",
                 "lower.txt", "mixedcas.txt", "noext", "old.txt", "readme.txt", "secret", "setup.exe", "sub",
                 "two_dots.tgz", "x.lon"]
PLAIN_ROOT = PLAIN_RECORDS[:3] + ["gamedisc"] + PLAIN_RECORDS[3:]


def one_to_a_line(names):
    return "".join(name + "\n" for name in names)


class CdImageCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="dirlist-cd-")
        cls.images = cd_images.Images(cls.folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def dirlist(self, setting, *arguments, env=None, status=0, errors=b""):
        """The listing of a run with E: set to the setting, in the code
        page's own bytes."""
        mapped = {"DIRLIST_DRIVE_E": setting, "DIRLIST_CODEPAGE": "off"}
        mapped.update(env or {})
        done = run(arguments, cwd=self.folder, env=mapped, fatal=status == 1)
        self.assertEqual((done.stderr, done.status), (errors, status))
        return done.stdout.decode("latin-1")

    def variant(self, name, change):
        """A copy of plain.iso changed by change(CdImage)."""
        path = self.images.path(name)
        shutil.copyfile(self.images.plain.path, path)
        change(cd_images.CdImage(path))
        return path


class CdImages(CdImageCase):
    def test_a_level_one_tree_as_dos_shows_it(self):
        self.assertEqual(self.dirlist(self.images.settings["plain.iso"], "-laR", "e:\\"), PLAIN_TREE)

    def test_the_label_is_listed_with_all_entries_in_the_root_alone(self):
        # First of the root's entries as they are read, dated 0; the
        # plain listing asks for no label, and no subfolder has one.
        plain = self.images.settings["plain.iso"]
        label = "v---w       0 ???  0 1980 00:00 gamedisc\n"
        self.assertEqual(self.dirlist(plain, "-laf", "e:\\").split("\n", 2)[1] + "\n", label)
        self.assertEqual(self.dirlist(plain, "-1a", "e:\\"), one_to_a_line(PLAIN_ROOT))
        self.assertEqual(self.dirlist(plain, "-1", "e:\\"),
                         one_to_a_line(name for name in PLAIN_RECORDS if name not in ("hidden.dat", "secret")))
        self.assertNotIn("gamedisc", self.dirlist(plain, "-1R", "e:\\"))
        self.assertEqual(self.dirlist(plain, "-1aR", "e:\\").count("gamedisc"), 1)

    def test_names_level_one_forbids_as_written(self):
        # Cut to eight characters before the first dot and to twelve in
        # all, the version gone; code-page names as stored, no trail byte
        # changed; a plain folder's hidden flag only where it was given.
        self.assertEqual(self.dirlist(self.images.settings["relaxed.iso"], "-1a", "e:\\"),
                         "a long f.tex\nabcdefghijkl\nfuture.txt\nhidden.dat\nlongname.txt\nlower.txt\n"
                         "mixedcas.txt\nnoext\nold.txt\nreadme.txt\nsecret\nsetup.exe\nsub\ntwo.dots.tar\n"
                         "x.longext\nmy long .vol\n\x83cjp.txt\n\x93\xfa\x96{.txt\n")

    def test_dates_are_the_records_own_local_time(self):
        # Made in Tokyo: its wall time, whatever the zone of the run; the
        # Joliet and Rock Ridge names are not shown.
        for zone in ("UTC", "America/New_York"):
            with self.subTest(zone=zone):
                listing = self.dirlist(self.images.settings["tokyo.iso"], "-l", "e:\\", env={"TZ": zone})
                self.assertIn("-a--w    1234 Mar  7 1994 23:05 readme.txt\n", listing)
                self.assertIn("-a--w      50 Jun  6 1996 15:06 a_long_f.tex\n", listing)

    def test_every_layout_of_sectors_lists_alike(self):
        # Raw sectors of mode 1 and 2 through a cue sheet (the second with
        # an audio track after the data), raw sectors without a sheet, and
        # a sheet whose data track begins after two seconds of pause.
        pause = self.images.path("pause.bin")
        self.images.plain.write_raw(pause, 1, pregap=150)
        cd_images.write_cue(self.images.path("pause.cue"), "pause.bin", 1, pregap=150)
        for setting in ("mode1.cue", "mode2.cue", "raw.bin", "pause.cue"):
            with self.subTest(setting=setting):
                self.assertEqual(self.dirlist(self.images.path(setting), "-laR", "e:\\"), PLAIN_TREE)

    def test_a_cluster_is_a_logical_block(self):
        listing = self.dirlist(self.images.settings["plain.iso"], "-s", "e:\\sub")
        self.assertEqual(listing, "total 53\n  49 big.bin\n   1 deep\n   1 lowerdir\n")

    def test_typed_paths(self):
        plain = self.images.settings["plain.iso"]
        self.assertEqual(self.dirlist(plain, "-1", "e:\\sub\\deep\\in.c"), "in.c\n")
        # A typed name is cut to 8.3, as DOS cuts it.
        self.assertEqual(self.dirlist(plain, "-1", "e:\\LONGNAME12.TXT"), "longname.txt\n")
        # A hidden folder is found by a search for hidden entries alone,
        # and its entries are found.
        self.assertEqual(self.dirlist(plain, "-1", "E:\\Secret"), "")
        self.assertEqual(self.dirlist(plain, "-1a", "E:\\Secret"), ".\n..\ninside.txt\n")
        self.assertEqual(self.dirlist(plain, "-1", "E:\\Secret\\*.*"), "inside.txt\n")
        self.assertEqual(self.dirlist(self.images.settings["mode2.cue"], "-1", "e:\\sub\\*.bin"), "big.bin\n")
        self.assertEqual(self.dirlist(plain, "-1", "e:\\nosuch\\*.*"), "")

    def test_the_image_is_read_only_where_its_file_lies(self):
        # A relative setting counts from the working folder; the cue sheet
        # names its image from its own folder.
        elsewhere = tempfile.mkdtemp(prefix="dirlist-cd-elsewhere-")
        self.addCleanup(shutil.rmtree, elsewhere, ignore_errors=True)
        done = run(["-1", "e:\\sub"], cwd=elsewhere, env={"DIRLIST_DRIVE_E": os.path.relpath(
            self.images.path("mode1.cue"), elsewhere)})
        self.assertEqual((done.text, done.status), ("big.bin\ndeep\nlowerdir\n", 0))


class DamagedCdImages(CdImageCase):
    def test_damage_ends_what_it_touches(self):
        cases = [
            # A record with an extended attribute record is shown, its
            # folder read past that record.
            ("xa.iso", lambda cd: cd.patch_record("NOEXT.;1", attribute_record=1), PLAIN_ROOT,
             "e:\\sub", ".\n..\nbig.bin\ndeep\nlowerdir\n"),
            # A folder whose length runs on over the folders after it ends
            # where the next one's records begin.
            ("runaway.iso", lambda cd: cd.patch_record("SUB", length=0x7FFF0000), PLAIN_ROOT,
             "e:\\sub", ".\n..\nbig.bin\ndeep\nlowerdir\n"),
            # A record shorter than its fields ends its sector's records,
            # SUB's among them.
            ("short.iso", lambda cd: cd.patch_record("LOWER.TXT;1", record_length=20),
             PLAIN_ROOT[:PLAIN_ROOT.index("lower.txt")], "e:\\sub", ""),
            # A folder that is the root again shows the root's records.
            ("loop.iso", lambda cd: cd.patch_record("DEEP", extent=cd.root_extent()), PLAIN_ROOT,
             "e:\\sub\\deep", one_to_a_line([".", ".."] + PLAIN_RECORDS)),
            # A folder whose records lie past the image holds nothing.
            ("off.iso", lambda cd: cd.patch_record("LOWERDIR", extent=1000000), PLAIN_ROOT, "e:\\sub\\lowerdir", ""),
        ]
        for name, change, root, folder, listed in cases:
            with self.subTest(image=name):
                image = self.variant(name, change)
                self.assertEqual(self.dirlist(image, "-1a", "e:\\"), one_to_a_line(root))
                self.assertEqual(self.dirlist(image, "-1a", folder), listed)

    def test_a_folder_that_leads_back_ends_the_tree(self):
        # As on a FAT image: read again in one tree, a folder shows its own
        # "." and ".." alone.
        image = self.variant("loop-tree.iso", lambda cd: cd.patch_record("DEEP", extent=cd.root_extent()))
        listing = self.dirlist(image, "-1aR", "e:\\")
        self.assertIn("\ne:\\sub\\deep\\ :\n.\n..\n\ne:\\sub\\lowerdir\\ :\n", listing)

    def test_a_folder_that_cannot_be_read_ends_a_tree(self):
        image = self.variant("off-tree.iso", lambda cd: cd.patch_record("LOWERDIR", extent=1000000))
        self.dirlist(image, "-laR", "e:\\", status=1, errors=TREE_FAILED)

    def test_an_image_cut_short(self):
        def cut(at):
            return lambda cd: os.truncate(cd.path, at)

        root = self.images.plain.root_extent() * cd_images.SECTOR
        for name, at, listed in [("cut-root.iso", root + 1000, "gamedisc\n"),
                                 ("cut-after-root.iso", root + cd_images.SECTOR, one_to_a_line(PLAIN_ROOT))]:
            with self.subTest(image=name):
                self.assertEqual(self.dirlist(self.variant(name, cut(at)), "-1a", "e:\\"), listed)
        # Without its volume descriptor the file is no CD: the letter is
        # not mapped, and the listing that asked for it is not complete.
        for name, at in [("cut-descriptor.iso", 16 * cd_images.SECTOR + 100), ("empty.iso", 0)]:
            with self.subTest(image=name):
                self.assertEqual(self.dirlist(self.variant(name, cut(at)), "-1a", "e:\\", status=2), "")

    def test_bytes_of_any_kind_in_folders_end(self):
        # Every folder's sectors overwritten with one pattern of bytes:
        # whatever the records then say, every listing ends.
        for fill in (b"\x00", b"\xff", b"\x22", b"\x01\x02\x03\x04"):
            def scramble(cd, fill=fill):
                for extent in (cd.root_extent(), cd.extent_of("SUB"), cd.extent_of("DEEP")):
                    data = bytearray(cd.read()[extent * cd_images.SECTOR:(extent + 1) * cd_images.SECTOR])
                    pattern = (fill * cd_images.SECTOR)[:cd_images.SECTOR - 100]
                    data[100:] = pattern
                    cd.write_at(extent * cd_images.SECTOR, bytes(data))
            with self.subTest(fill=fill):
                image = self.variant("scrambled.iso", scramble)
                done = run(["-laR", "e:\\"], env={"DIRLIST_DRIVE_E": image}, fatal=True)
                self.assertIn(done.status, (0, 1))
                self.assertIn(done.stderr, (b"", TREE_FAILED))


if __name__ == "__main__":
    unittest.main()

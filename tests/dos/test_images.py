"""The same disk images listed by DIRLIST.EXE under DOSBox (imgmount) and
by the host program (the images as its drives) give the same bytes, CR LF
read as LF: DIRLIST.EXE mends what DOSBox's FAT driver hands back
otherwise than DOS (NOEXT., a stored 0x05) before it lists it.

Drive A: is a FAT12 floppy with every attribute, a label, a name without
extension, code-page names and a tree three folders deep; B: a floppy
holding one name stored with a first byte of 0x05; D: a partitioned FAT16
disk of 2 KB clusters. E:, F:, G: and H: are the FAT partitions of a disk
of several (two primary partitions, two logical drives), each of which the
host program maps as disk.img:N: DOSBox mounts only the first entry of a
table, so each is mounted from a copy of the disk whose first entry is
that partition's. All runs go to one DOSBox session (setUpModule)."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import dosbox  # noqa: E402
import harness  # noqa: E402
from fat_images import FAT_PARTITIONS, Image, make_partitioned_disk, put_every_kind  # noqa: E402

session = None
images = {}
runs = {}
# The letters of the partitions, and the host program's setting of each.
partitions = {}

LISTINGS = {
    "A": ["-laR", "-lsR", "-1R", "-CR", "-xsF", "-lt", "-lr", "-lf", "-1a"],
    "B": ["-la", "-s", "-C"],
    "D": ["-laR", "-lsR", "-CsF", "-lt"],
}


def make_images(folder):
    floppy = Image.floppy(os.path.join(folder, "a.img"), label="MYDISK")
    put_every_kind(floppy)
    floppy.put("SETUP.EXE", 70000, (1993, 12, 24, 0, 7, 0))
    for stored, placeholder in (("日本語.TXT", "JP1.TXT"), ("ｶﾀｶﾅ.DOC", "JP2.DOC"), ("ソフト.TXT", "JP3.TXT")):
        floppy.put(placeholder, 3, (1996, 1, 2, 3, 4, 6))
        floppy.rename(placeholder, stored.encode("cp932"))
    # No hidden folder: DOSBox finds nothing inside one on an image.
    images["A"] = floppy

    # The stored 0x05 of a first byte 0xE5, which no tool writes.
    e5 = Image.floppy(os.path.join(folder, "b.img"))
    e5.put("XNAME.TXT", 60, (1997, 7, 7, 7, 7, 6))
    e5.rename("XNAME.TXT", b"\x05\x40NAME.TXT")
    images["B"] = e5

    disk = Image.hard_disk(os.path.join(folder, "d.img"), 16, 40, 4, label="HARDDISK")
    disk.put("AUTOEXEC.BAT", 100, (1992, 6, 15, 23, 59, 58))
    disk.put("COMMAND.COM", 54645, (1993, 5, 31, 6, 0, 0))
    disk.folder("DOS", (1993, 6, 1, 0, 0, 0))
    for i in range(30):
        disk.put("DOS/TOOL%02d.EXE" % i, 1000 * i, (1993, 6, 1 + i % 28, i % 24, i, 2 * i % 60))
    disk.folder("DOS/HELP", (1993, 7, 1, 0, 0, 0))
    disk.put("DOS/HELP/INDEX.HLP", 4097, (1993, 7, 2, 0, 0, 0))
    images["D"] = disk


def make_partitions(folder):
    disk = make_partitioned_disk(os.path.join(folder, "disk.img"))
    for letter, number in zip("EFGH", FAT_PARTITIONS):
        first = disk.as_first_partition(number, os.path.join(folder, "first%d.img" % number))
        partitions[letter] = (first, "%s:%d" % (disk.path, number))
        LISTINGS[letter] = ["-laR", "-lsR", "-CsR"]


def setUpModule():
    global session
    dosbox.require_dirlist_exe()
    session = dosbox.Session()
    make_images(session.folder("images"))
    make_partitions(session.folder("partitions"))
    for letter, image in images.items():
        session.image(letter.lower(), image.path)
    for letter, (first, _) in partitions.items():
        session.image(letter.lower(), first)
    for letter, options in LISTINGS.items():
        for option in options:
            runs[letter, option] = session.run("DIRLIST %s %s:\\" % (option, letter))
    session.execute()


def tearDownModule():
    if session is not None:
        session.close()


class SameBytesAsDos(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.host = dosbox.host_program()

    def host_listing(self, letter, option):
        # The code page's bytes as they are, as DOS writes them.
        env = {"DIRLIST_CODEPAGE": "off"}
        for mapped, image in images.items():
            env["DIRLIST_DRIVE_%s" % mapped] = image.path
        for mapped, (_, setting) in partitions.items():
            env["DIRLIST_DRIVE_%s" % mapped] = setting
        done = harness.run([option, "%s:\\" % letter], env=env, program=self.host)
        self.assertEqual((done.stderr, done.status), (b"", 0))
        return done.text

    def test_same_bytes(self):
        for (letter, option), dos in runs.items():
            with self.subTest(drive=letter, option=option):
                self.assertEqual(dos.status, 0)
                self.assertNotEqual(dos.output, b"")
                self.assertEqual(self.host_listing(letter, option), dos.text)


if __name__ == "__main__":
    unittest.main()

"""The CD images of ../e2e/cd_images.py listed by DIRLIST.EXE under DOSBox
(imgmount -t iso) and by the host program (the images as its drives) give
the same bytes, CR LF read as LF, the volume label of -a included, but
for DOSBox's own differences, which the test allows exactly and no more:
DOSBox shows the names of DOSBOX_NAMES otherwise, so they are put in the
host program's listing of their image as DOSBox shows them.

All runs go to one DOSBox session (setUpModule), which mounts all six
images: one session mounts at most seven."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import cd_images  # noqa: E402
import dosbox  # noqa: E402
import harness  # noqa: E402

LETTERS = "EFGHIJ"
LISTINGS = ["-laR", "-lsR", "-1R", "-CR", "-xsF", "-lt", "-lr", "-lf", "-1a", "-laf", "-lsaR", "-1aR"]

session = None
images = None
drives = {}
runs = {}


def setUpModule():
    global session, images
    dosbox.require_dirlist_exe()
    session = dosbox.Session()
    images = cd_images.Images(session.folder("images"))
    for letter, name in zip(LETTERS, images.settings):
        drives[letter] = name
        session.cd_image(letter.lower(), images.settings[name])
        for option in LISTINGS:
            runs[letter, option] = session.run("DIRLIST %s %s:\\" % (option, letter))
    session.execute()


def tearDownModule():
    if session is not None:
        session.close()


class SameBytesAsDosbox(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.host = dosbox.host_program()

    def host_listing(self, letter, option):
        # The code page's bytes as they are, as DOS writes them.
        env = {"DIRLIST_CODEPAGE": "off", "DIRLIST_DRIVE_%s" % letter: images.settings[drives[letter]]}
        done = harness.run([option, "%s:\\" % letter], env=env, program=self.host)
        self.assertEqual((done.stderr, done.status), (b"", 0))
        listing = done.stdout
        for name, on_dosbox in cd_images.DOSBOX_NAMES.get(drives[letter], {}).items():
            listing = listing.replace(name, on_dosbox)
        return listing

    def test_same_bytes_but_for_dosboxs_own(self):
        for (letter, option), dos in runs.items():
            with self.subTest(image=drives[letter], option=option):
                self.assertEqual(dos.status, 0)
                listing = dos.output.replace(b"\r\n", b"\n")
                self.assertEqual(self.host_listing(letter, option), listing)

    def test_the_names_dosbox_shows_otherwise_are_there(self):
        # Each allowance is used: else it would hide nothing and mean nothing.
        relaxed = [letter for letter, name in drives.items() if name == "relaxed.iso"][0]
        listing = runs[relaxed, "-1R"].output
        for on_dosbox in cd_images.DOSBOX_NAMES["relaxed.iso"].values():
            self.assertIn(b"\r\n" + on_dosbox + b"\r\n", listing)


if __name__ == "__main__":
    unittest.main()

"""The table of typed paths (../e2e/typed_paths.py) given to DIRLIST.EXE
under DOSBox, on the floppy the host program's image drive reads in the
end-to-end test: the same listing and status for every case, but where
DOSBox is not DOS. There the case names the difference, and DOSBox must
give exactly what the table says it gives: no other difference passes.
All runs go to one DOSBox session (setUpModule)."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import dosbox  # noqa: E402
import typed_paths  # noqa: E402

session = None
runs = []


def command_word(argument):
    """An argument as the DOS command line takes it: in quotes when it
    holds a blank."""
    return '"%s"' % argument if " " in argument else argument


def setUpModule():
    global session
    dosbox.require_dirlist_exe()
    session = dosbox.Session()
    image = typed_paths.make_image(os.path.join(session.folder("images"), "a.img"))
    session.image("a", image.path)
    for case in typed_paths.CASES:
        command = " ".join(["DIRLIST", "-1"] + [command_word(argument) for argument in case[0]])
        runs.append((case, session.run(command, directory="A:\\")))
    session.execute()


def tearDownModule():
    if session is not None:
        session.close()


class TypedPathsUnderDosbox(unittest.TestCase):
    def test_the_table_but_for_dosboxs_own_differences(self):
        for case, run in runs:
            listing, difference = typed_paths.on_dosbox(case)
            with self.subTest(arguments=case[0], difference=difference):
                self.assertEqual((run.text, run.status), (listing, 0))


if __name__ == "__main__":
    unittest.main()

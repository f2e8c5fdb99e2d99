"""The host program's command line, end to end."""
import subprocess
import unittest

from harness import DIRLIST, VERSION


class Usage(unittest.TestCase):
    def test_unknown_letter_prints_usage_and_fails(self):
        for option in ["--", "-L", "-?", "-lq"]:
            run = subprocess.run([DIRLIST, option], capture_output=True)
            self.assertEqual(run.returncode, 1, option)
            self.assertEqual(run.stderr, b"", option)
            banner, usage, rest = run.stdout.split(b"\n")
            self.assertIn(VERSION.encode(), banner)
            self.assertEqual(usage, b"usage: dirlist [-aCfFlrRstx1] [directories]")
            self.assertEqual(rest, b"")


if __name__ == "__main__":
    unittest.main()

"""The Debian package, made afresh by cpack: what it holds, what it
depends on, and that the program unpacked from it lists a folder."""
import os
import shutil
import subprocess
import tempfile
import unittest

import common

CPACK = os.environ.get("CPACK", "cpack")
CPACK_CONFIG = os.environ.get("CPACK_CONFIG", os.path.join(common.SOURCE_DIR, "build", "CPackConfig.cmake"))


def control_field(package, field):
    return subprocess.run(["dpkg-deb", "-f", package, field], capture_output=True, text=True,
                          check=True).stdout.strip()


def dependency_names(depends):
    """The package names of a Depends field, alternatives included."""
    names = set()
    for clause in depends.split(","):
        for alternative in clause.split("|"):
            if alternative.strip():
                names.add(alternative.split()[0].split(":")[0])
    return names


def owning_package(path):
    """The installed package that holds a library, as dpkg knows it; with
    merged /usr a library may be registered under either spelling."""
    spellings = [path]
    if path.startswith("/usr/"):
        spellings.append(path[len("/usr"):])
    else:
        spellings.append("/usr" + path)
    for spelling in spellings:
        run = subprocess.run(["dpkg", "-S", spelling], capture_output=True, text=True)
        if run.returncode == 0:
            return run.stdout.split(":")[0]
    raise AssertionError("no package holds " + path)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        subprocess.run([CPACK, "-G", "DEB", "--config", CPACK_CONFIG, "-B", cls.work],
                       check=True, capture_output=True)
        packages = [name for name in os.listdir(cls.work) if name.endswith(".deb")]
        assert len(packages) == 1, packages
        cls.package = os.path.join(cls.work, packages[0])
        cls.root = os.path.join(cls.work, "root")
        subprocess.run(["dpkg-deb", "-x", cls.package, cls.root], check=True)
        cls.program = os.path.join(cls.root, "usr", "bin", "dirlist")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def test_name_and_version(self):
        self.assertEqual(control_field(self.package, "Package"), "dirlist")
        self.assertEqual(control_field(self.package, "Version"), common.version())
        self.assertEqual(os.path.basename(self.package),
                         "dirlist_%s_%s.deb" % (common.version(), control_field(self.package, "Architecture")))

    def test_holds_the_program_and_its_manual_page_only(self):
        files = []
        for top, _, names in os.walk(self.root):
            files += [os.path.relpath(os.path.join(top, name), self.root) for name in names]
        self.assertEqual(sorted(files), ["usr/bin/dirlist", "usr/share/man/man1/dirlist.1"])
        self.assertTrue(os.access(self.program, os.X_OK))

    def test_depends_on_the_package_of_every_library_it_loads(self):
        depends = dependency_names(control_field(self.package, "Depends"))
        self.assertIn("libtinfo6", depends)
        run = subprocess.run(["ldd", self.program], capture_output=True, text=True, check=True)
        libraries = [line.split("=>")[1].split()[0] for line in run.stdout.splitlines() if "=>" in line]
        self.assertTrue(any("libtinfo" in library for library in libraries), run.stdout)
        for library in libraries:
            with self.subTest(library):
                self.assertIn(owning_package(os.path.realpath(library)), depends)

    def test_unpacked_program_lists_a_folder_as_the_built_one_does(self):
        banner, line = common.usage(self.program)
        self.assertIn(" %s," % common.version(), banner)
        self.assertEqual(line, common.usage()[1])
        with tempfile.TemporaryDirectory() as folder:
            names = common.make_fixture(folder)
            environment = common.harness.environment(folder)
            for arguments in [["-1", "c:\\"], ["-l", "c:\\"], ["-C", "c:\\"], ["-R", "c:\\"]]:
                with self.subTest(arguments):
                    unpacked = subprocess.run([self.program] + arguments, capture_output=True,
                                              env=environment, check=True)
                    built = subprocess.run([common.DIRLIST] + arguments, capture_output=True,
                                           env=environment, check=True)
                    self.assertEqual(unpacked.stdout, built.stdout)
                    self.assertEqual(unpacked.stderr, b"")
            listed = subprocess.run([self.program, "-1", "c:\\"], capture_output=True, env=environment,
                                    check=True).stdout.decode("ascii").splitlines()
            self.assertEqual(listed, names)

    def test_unpacked_manual_page_is_the_built_one(self):
        with open(os.path.join(self.root, "usr", "share", "man", "man1", "dirlist.1"), "rb") as packed:
            with open(os.path.join(os.path.dirname(CPACK_CONFIG), "dirlist.1"), "rb") as built:
                self.assertEqual(packed.read(), built.read())


if __name__ == "__main__":
    unittest.main()

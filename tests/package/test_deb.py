"""The Debian package, made afresh by cpack: what it holds, what it
depends on, what lintian says of it, how its program was built, and that
the program unpacked from it lists a folder."""
import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import common

CPACK = os.environ.get("CPACK", "cpack")
CMAKE = os.environ.get("CMAKE", "cmake")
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

    def test_holds_the_program_its_manual_page_and_what_policy_asks(self):
        self.assertEqual(common.installed_files(self.root), [
            "usr/bin/dirlist",
            "usr/share/doc/dirlist/changelog.gz",
            "usr/share/doc/dirlist/copyright",
            "usr/share/lintian/overrides/dirlist",
            "usr/share/man/man1/dirlist.1.gz",
        ])
        self.assertTrue(os.access(self.program, os.X_OK))

    def test_lintian_finds_no_error_and_no_warning(self):
        # Info tags are shown too, so that an override that no longer
        # matches anything (the text it excuses was changed) is seen.
        run = subprocess.run(["lintian", "--display-info", "--fail-on", "none", self.package],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        tags = [line for line in run.stdout.splitlines() if re.match(r"[EW]: |I: .* unused-override ", line)]
        self.assertEqual(tags, [], run.stdout)

    def test_program_is_hardened_and_stripped(self):
        hardening = common.hardening(self.program)
        for feature in common.HARDENING:
            with self.subTest(feature):
                self.assertIn(feature, hardening)
        self.assertEqual(common.leftover_sections(self.program), [])

    def test_changelog_names_this_version_and_the_maintainer(self):
        with gzip.open(os.path.join(self.root, "usr", "share", "doc", "dirlist", "changelog.gz"), "rt") as file:
            lines = file.read().splitlines()
        self.assertEqual(lines[0], "dirlist (%s) unstable; urgency=medium" % common.version())
        trailer = next(line for line in lines if line.startswith(" -- "))
        self.assertTrue(trailer.startswith(" -- %s  " % control_field(self.package, "Maintainer")), trailer)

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
        with gzip.open(os.path.join(self.root, "usr", "share", "man", "man1", "dirlist.1.gz"), "rb") as packed:
            with open(os.path.join(os.path.dirname(CPACK_CONFIG), "dirlist.1"), "rb") as built:
                self.assertEqual(packed.read(), built.read())


class DefaultMaintainer(unittest.TestCase):
    """The maintainer the package names when none is configured, from the
    settings Debian's tools read, else from git's identity."""

    SETTINGS = ("DEBFULLNAME", "DEBEMAIL", "NAME", "EMAIL")
    PROJECT = "dirlist developers <dirlist@example.org>"

    def maintainer(self, settings, git_identity=None):
        with tempfile.TemporaryDirectory() as folder:
            script = os.path.join(folder, "maintainer.cmake")
            with open(script, "w") as file:
                file.write('include("%s/packaging/maintainer.cmake")\n'
                           'default_maintainer(maintainer "%s")\n'
                           'message("${maintainer}")\n' % (common.SOURCE_DIR, folder))
            environment = {name: value for name, value in os.environ.items() if name not in self.SETTINGS}
            environment.update(settings)
            # git reads no configuration file but what is given here.
            environment.update({"GIT_CONFIG_NOSYSTEM": "1", "GIT_CONFIG_GLOBAL": os.devnull, "GIT_CONFIG_COUNT": "0"})
            for number, (key, value) in enumerate((git_identity or {}).items()):
                environment.update({"GIT_CONFIG_KEY_%d" % number: key, "GIT_CONFIG_VALUE_%d" % number: value,
                                    "GIT_CONFIG_COUNT": str(number + 1)})
            run = subprocess.run([CMAKE, "-P", script], capture_output=True, text=True, env=environment, check=True)
            return run.stderr.strip()

    def test_from_debian_settings_then_git_then_the_project(self):
        git = {"user.name": "Dee Git", "user.email": "dee@example.net"}
        cases = [
            ({"DEBFULLNAME": "Ann Deb", "DEBEMAIL": "ann@example.net"}, git, "Ann Deb <ann@example.net>"),
            ({"DEBEMAIL": "Bob Whole <bob@example.net>"}, git, "Bob Whole <bob@example.net>"),
            ({"NAME": "Cy Plain", "EMAIL": "cy@example.net"}, git, "Cy Plain <cy@example.net>"),
            ({"DEBFULLNAME": "Ann Deb"}, git, "Dee Git <dee@example.net>"),
            ({}, git, "Dee Git <dee@example.net>"),
            ({}, None, self.PROJECT),
            ({"DEBFULLNAME": "Ann Deb", "DEBEMAIL": "not an address"}, git, self.PROJECT),
        ]
        for settings, identity, expected in cases:
            with self.subTest(settings=settings, git=identity):
                self.assertEqual(self.maintainer(settings, identity), expected)


if __name__ == "__main__":
    unittest.main()

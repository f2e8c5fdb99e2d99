"""DIRLIST.EXE on FAT disk images under DOSBox: a 1.44 MB floppy (FAT12,
clusters of 512 bytes) as A: and a hard disk (FAT16, clusters of 2 KB) as
D:, both made by the test with mtools and mounted with imgmount. What
real media hold: hidden, system and read-only files, a volume label, no
"." and ".." in a root, the names the FAT driver hands back, two cluster
sizes, a tree three folders deep, a folder of 4,000 entries in every
format and a tree of 15,000; beside the images, a host folder as E: with
the largest folders memory holds, and the free memory DOS reports before
and after fifty runs.

The expectations hold on DOSBox as it is, whose FAT driver shows a
file's creation date (mcopy gives the same as its last write) and never
returns a volume label.
"""

import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import capacity  # noqa: E402
import cd_images  # noqa: E402
import dosbox  # noqa: E402
import harness  # noqa: E402
from fat_images import FAT_PARTITIONS, SECTOR, Image, make_partitioned_disk  # noqa: E402

session = None
runs = {}
# What the images are made of, and the images.
media = {}

RUN_DIRLIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "run-dirlist")

MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
MOMENT = (1994, 3, 7, 14, 4)

# Files of sizes about the two cluster sizes, in A:\SIZES and D:\SIZES.
SIZES = [0, 1, 512, 513, 2048, 2049, 5000]
FLOPPY_CLUSTER = 512
DISK_SECTORS_PER_CLUSTER = 4
DISK_CLUSTER = DISK_SECTORS_PER_CLUSTER * SECTOR
DISK_CYLINDERS = 40

READ_ONLY, HIDDEN, SYSTEM, DIRECTORY, ARCHIVE = 0x01, 0x02, 0x04, 0x10, 0x20
# What mattrib sets for each attribute besides the archive bit.
MATTRIB_FLAGS = {READ_ONLY: "+r", HIDDEN: "+h", SYSTEM: "+s"}

# The floppy's root: name, size, attributes. XANA.TXT is stored as ESCAPED,
# beginning with 0x05, the FAT's form of a first byte 0xE5.
ROOT = [
    ("README.TXT", 1234, ARCHIVE),
    ("NOEXT", 10, ARCHIVE),
    ("TELECOM", 3, ARCHIVE),
    ("AB", 1, ARCHIVE),
    ("AB!", 2, ARCHIVE),
    ("XANA.TXT", 4, ARCHIVE),
    ("HIDDEN.TXT", 5, ARCHIVE | HIDDEN),
    ("SYSTEM.TXT", 6, ARCHIVE | SYSTEM),
    ("RDONLY.TXT", 7, ARCHIVE | READ_ONLY),
]
ESCAPED = b"\x05ANA.TXT"
# Its name as DOS gives it: a double-byte character of lead byte 0xE5, so
# the byte after it is not lower-cased.
E5_NAME = "\xe5ANA.TXT"
# Entries whose slots and names pass all of conventional memory.
TOO_MANY = 20000
# The least one folder, and one tree, must list on a disk image: in every
# format, the tree with -R and -CR.
GOAL_FOLDER = 4000
GOAL_TREE = 15000
# Runs between the two looks at the free memory.
RUNS_BETWEEN = 50
TREE = ["L1\\A.C", "L1\\L2\\B.C", "L1\\L2\\L3\\C.H", "L1\\L2\\L3\\NOEXT2"]


def make_file(root, path, size):
    """A host file at a DOS path under root, last written at MOMENT in UTC,
    as the images take host times."""
    harness.make_file(os.path.join(root, *path.split("\\")), size, harness.moment(*MOMENT))


def size_name(size):
    return "S%d" % size


def make_images():
    floppy_files = session.folder("floppy")
    for name, size, _ in ROOT:
        make_file(floppy_files, name, size)
    for path in TREE:
        make_file(floppy_files, path, len(path))
    disk_files = session.folder("disk")
    for root in (floppy_files, disk_files):
        for size in SIZES:
            make_file(root, "SIZES\\" + size_name(size), size)
    capacity.fill("-l", disk_files, GOAL_FOLDER)
    capacity.fill("-R", disk_files, GOAL_TREE)
    largest = session.folder("largest")
    for option, count in capacity.LARGEST_LISTED.items():
        for entries in (count, count + 1):
            capacity.fill(option, largest, entries)

    floppy = Image.floppy(os.path.join(session.root, "floppy.img"), label="FLOPPY")
    floppy.copy_tree(floppy_files)
    for name, _, attribute in ROOT:
        floppy.attributes(name, [flag for bit, flag in MATTRIB_FLAGS.items() if attribute & bit])
    floppy.rename("XANA.TXT", ESCAPED)
    disk = Image.hard_disk(os.path.join(session.root, "disk.img"), 16, DISK_CYLINDERS,
                           DISK_SECTORS_PER_CLUSTER, label="HARDDISK")
    disk.copy_tree(disk_files)
    session.image("a", floppy.path)
    session.image("d", disk.path)
    session.mount("e", largest)
    media.update(floppy=floppy.path, disk=disk.path, floppy_files=floppy_files)


def queue(name, arguments, **options):
    runs[name] = session.run("DIRLIST " + arguments, errors=True, **options)


def setUpModule():
    global session
    dosbox.require_dirlist_exe()
    session = dosbox.Session()
    make_images()
    queue("root long", "-l A:\\")
    queue("root all", "-la A:\\")
    queue("root marks", "-1F A:\\")
    queue("folder all", "-1a A:\\L1")
    queue("tree", "-R A:\\L1")
    queue("floppy blocks", "-ls A:\\SIZES")
    queue("disk blocks", "-ls D:\\SIZES")
    runs["search"] = session.run("PROBE find A:\\*.* 22")
    runs["geometry"] = session.run("DIRLIST -ls A:\\SIZES D:\\SIZES A:\\L1", count="36")
    # As a user runs it, not under PROBE.EXE, which holds memory of its own:
    # the status tells a listing from one that ran out of memory.
    for option in capacity.FOLDER_LISTINGS:
        runs["goal " + option] = session.run("DIRLIST " + capacity.run_arguments(option, GOAL_FOLDER))
    for option in capacity.TREE_LISTINGS:
        runs["goal " + option] = session.run("DIRLIST " + capacity.run_arguments(option, GOAL_TREE))
    for option, count in capacity.LARGEST_LISTED.items():
        for entries in (count, count + 1):
            runs["capacity %s %d" % (option, entries)] = session.run(
                "DIRLIST " + capacity.run_arguments(option, entries, drive="E"))
    runs["memory before"] = session.shell("MEM")
    for number in range(RUNS_BETWEEN):
        listing = runs["capacity -l %d" % (capacity.LARGEST_LISTED["-l"] + 1)].command if number % 5 == 0 \
            else "DIRLIST -lR A:\\"
        session.run(listing)
    runs["memory after"] = session.shell("MEM")
    session.execute()


def tearDownModule():
    if session is not None:
        session.close()


def attribute_text(attribute):
    """The long listing's letters of a file's attributes."""
    return "-%s%s%s%s" % ("a" if attribute & ARCHIVE else "-", "s" if attribute & SYSTEM else "-",
                          "h" if attribute & HIDDEN else "-", "o" if attribute & READ_ONLY else "w")


def long_line(text, size, name):
    year, month, day, hour, minute = MOMENT
    return "%5s %7u %3s %2u %4u %02u:%02u %s" % (text, size, MONTHS[month - 1], day, year, hour, minute, name)


def blocks(size, cluster):
    return -(-size // cluster)


def listed_name(name):
    """The name as the listing shows it: lower case, but for the byte
    after a lead byte."""
    return name[:2] + name[2:].lower() if name[0] == "\xe5" else name.lower()


def dos_name(name):
    return E5_NAME if name == "XANA.TXT" else name


class Root(unittest.TestCase):
    def file_lines(self, shown):
        """The long line of each file of the root whose attribute passes
        shown, by the name listed."""
        lines = {}
        for name, size, attribute in ROOT:
            if shown(attribute):
                listed = listed_name(dos_name(name))
                lines[listed] = long_line(attribute_text(attribute), size, listed)
        return lines

    def check_long(self, run, files, folders):
        """Files line by line; folders, dated when mcopy made them, by all
        but their date."""
        self.assertEqual((run.status, run.error_text), (0, ""))
        lines = run.lines[1:]
        names = [line.split(None, 6)[-1] for line in lines]
        self.assertEqual(names, sorted(list(files) + folders, key=lambda name: name.encode("latin-1")))
        for name, line in zip(names, lines):
            if name in files:
                self.assertEqual(line, files[name])
            else:
                self.assertTrue(line.startswith("d---w       0 "), line)

    def test_hidden_and_system_files_need_all(self):
        files = self.file_lines(lambda attribute: attribute & (HIDDEN | SYSTEM) == 0)
        self.check_long(runs["root long"], files, ["l1", "sizes"])

    def test_all_shows_the_attributes_and_no_dots_in_the_root(self):
        # No label: the listing's mask holds more than the label's bit,
        # and DOSBox's FAT driver gives the label to no mask at all.
        run = runs["root all"]
        self.check_long(run, self.file_lines(lambda attribute: True), ["l1", "sizes"])
        self.assertEqual(run.lines[0], "total %d" % sum(blocks(size, FLOPPY_CLUSTER) for _, size, _ in ROOT))

    def test_names_without_extension_and_first_byte_e5(self):
        self.assertEqual(runs["root marks"].lines,
                         ["ab", "ab!", "l1\\", "noext", "rdonly.txt", "readme.txt", "sizes\\", "telecom*",
                          "\xe5Ana.txt"])

    def test_the_search_hands_names_as_dos_names_them(self):
        lines = runs["search"].lines
        self.assertEqual((lines[0], lines[-1]), ("first 0", "next 18"))
        found = sorted((line.split()[-1], int(line.split()[0], 16)) for line in lines[1:-1])
        self.assertEqual(found, sorted([(dos_name(name), attribute) for name, _, attribute in ROOT]
                                       + [("L1", DIRECTORY), ("SIZES", DIRECTORY)]))


class Folders(unittest.TestCase):
    def test_a_folder_below_the_root_has_its_dots(self):
        self.assertEqual(runs["folder all"].lines, [".", "..", "a.c", "l2"])

    def test_three_levels(self):
        self.assertEqual(runs["tree"].text,
                         "\na:\\l1\\ :\na.c\nl2\n"
                         "\na:\\l1\\l2\\ :\nb.c\nl3\n"
                         "\na:\\l1\\l2\\l3\\ :\nc.h\nnoext2\n")


class ClusterSizes(unittest.TestCase):
    def expected(self, cluster):
        by_name = sorted((size_name(size).lower(), size) for size in SIZES)
        lines = ["%4u %s" % (blocks(size, cluster), long_line(attribute_text(ARCHIVE), size, name))
                 for name, size in by_name]
        return ["total %d" % sum(blocks(size, cluster) for size in SIZES)] + lines

    def test_blocks_of_each_drive(self):
        for name, cluster in (("floppy blocks", FLOPPY_CLUSTER), ("disk blocks", DISK_CLUSTER)):
            with self.subTest(name):
                self.assertEqual(runs[name].lines, self.expected(cluster))

    def test_each_drive_is_asked_once(self):
        run = runs["geometry"]
        self.assertEqual((run.status, run.error_text), (0, ""))
        self.assertEqual(run.calls, 2)


class Capacity(unittest.TestCase):
    """The goals list on the disk image; the largest folders of the
    capacity table list on a host folder, and one entry more ends with
    nothing listed and status 1 (the out-of-memory message, which DOS
    cannot redirect, is shown by the runs under PROBE.EXE elsewhere)."""

    def assert_listed(self, run, option, entries):
        self.assertEqual(run.status, 0)
        self.assertIn(capacity.last_listed(option, entries), run.text)

    def test_a_folder_of_the_goal_lists_in_every_format(self):
        for option in capacity.FOLDER_LISTINGS:
            with self.subTest(option=option):
                run = runs["goal " + option]
                self.assert_listed(run, option, GOAL_FOLDER)
                self.assertEqual(len(re.findall(r"\bf\d{7}\.dat\b", run.text)), GOAL_FOLDER)

    def test_a_tree_of_the_goal_lists(self):
        for option in capacity.TREE_LISTINGS:
            with self.subTest(option=option):
                run = runs["goal " + option]
                self.assert_listed(run, option, GOAL_TREE)
                self.assertEqual(run.text.count(" :\n"), 1 + capacity.tree_folders(GOAL_TREE))

    def test_the_largest_folder_lists_and_one_more_does_not(self):
        for option, count in capacity.LARGEST_LISTED.items():
            with self.subTest(option=option, entries=count):
                self.assert_listed(runs["capacity %s %d" % (option, count)], option, count)
            with self.subTest(option=option, entries=count + 1):
                run = runs["capacity %s %d" % (option, count + 1)]
                self.assertEqual((run.status, run.output), (1, b""))

    def test_memory_is_given_back(self):
        before = runs["memory before"].text
        self.assertIn("free", before)
        self.assertEqual(runs["memory after"].text, before)


class RunDirlist(unittest.TestCase):
    """The script that runs DIRLIST.EXE under DOSBox on one folder or
    image: the program's output, its errors and its status, as the
    session gives them."""

    def run_script(self, *arguments, env=None):
        return subprocess.run([sys.executable, RUN_DIRLIST] + list(arguments), capture_output=True, timeout=120,
                              env=dict(os.environ, **(env or {})))

    def test_a_floppy_image_is_drive_a(self):
        result = self.run_script(media["floppy"], "-1F", env={"LC_ALL": "C.UTF-8"})
        dos_output = runs["root marks"].output.replace(b"\r\n", b"\n")
        self.assertEqual(result.stdout, dos_output.decode("cp932").encode("utf-8"))
        self.assertEqual((result.stderr, result.returncode), (b"exit status 0\n", 0))

    def test_a_hard_disk_image_is_drive_c(self):
        result = self.run_script(media["disk"], "-1", "SIZES\\S5*")
        self.assertEqual((result.stdout, result.stderr, result.returncode), (b"s5000\ns512\ns513\n", b"exit status 0\n", 0))

    def test_a_program_dos_cannot_find_is_no_success(self):
        # DOS runs DIRLIST_EXE by its file name: OTHER.EXE is no DIRLIST.
        # The shell's "Illegal command" would leave the status at 0.
        other = os.path.join(session.folder("other name"), "OTHER.EXE")
        shutil.copy(dosbox.DIRLIST_EXE, other)
        for probe in (dosbox.PROBE_EXE, ""):
            with self.subTest(probe=probe):
                result = self.run_script(media["disk"], "-1", env={"DIRLIST_EXE": other, "DOS_PROBE": probe})
                self.assertEqual(result.stdout, b"")
                self.assertRegex(result.stderr,
                                 rb"^run-dirlist: no DIRLIST\.EXE on drive P: to run; it holds OTHER\.EXE\b")
                self.assertEqual(result.returncode, 1)

    def host_listing(self, image, letter, *arguments, env=None):
        """What the host program lists of the image as drive letter."""
        environment = dict(os.environ, TZ="UTC", **{"DIRLIST_DRIVE_" + letter: image}, **(env or {}))
        run = subprocess.run([os.environ.get("DIRLIST", "build/dirlist")] + list(arguments), capture_output=True,
                             env=environment, check=True)
        return run.stdout

    def test_every_image_the_host_program_reads(self):
        # A FAT16 volume without a partition table, a partitioned disk of
        # no whole cylinders and a FAT12 volume of no floppy's size, which
        # DOSBox mounts only as copies made for the run.
        folder = session.folder("every image")
        uneven = Image.hard_disk(os.path.join(folder, "uneven.img"), 16, DISK_CYLINDERS, DISK_SECTORS_PER_CLUSTER)
        disks = [(Image.volume(os.path.join(folder, "volume.img"), 16, 20 * 1024), "C"), (uneven, "C"),
                 (Image.volume(os.path.join(folder, "small.img"), 12, 2000), "A")]
        with open(uneven.path, "ab") as file:
            file.write(bytes(7 * SECTOR))
        for disk, letter in disks:
            disk.put("README.TXT", 1234, MOMENT + (6,))
            disk.folder("SUB")
            disk.put("SUB/MAIN.C", 812, MOMENT + (6,))
            with self.subTest(disk.path):
                result = self.run_script(disk.path, "-lR", letter + ":\\")
                self.assertEqual((result.stderr, result.returncode), (b"exit status 0\n", 0))
                self.assertEqual(result.stdout, self.host_listing(disk.path, letter, "-lR", letter + ":\\"))
                self.assertIn(b"readme.txt\n", result.stdout)

    def test_cd_images_and_partitions_as_the_host_program_sets_them(self):
        # A CD image (as an .iso and through a cue sheet) is drive D:; a
        # partition of a disk (disk.img:N), logical drives too, mounts from
        # a copy of its own volume: as drive C: for FAT16, as a floppy A:
        # for FAT12.
        folder = session.folder("cd and partitions")
        tree = cd_images.make_tree(os.path.join(folder, "tree"), {
            "README.TXT": (1234, MOMENT + (6,)), "SUB": ({"MAIN.C": (812, MOMENT + (6,))}, MOMENT)})
        cd = cd_images.CdImage.make(os.path.join(folder, "cd.iso"), tree, "CD")
        cd.write_raw(os.path.join(folder, "cd.bin"), 2)
        cd_images.write_cue(os.path.join(folder, "cd.cue"), "cd.bin", 2)
        disk = make_partitioned_disk(os.path.join(folder, "disk.img"))
        settings = [(cd.path, "D"), (os.path.join(folder, "cd.cue"), "D")]
        settings += [("%s:%d" % (disk.path, number), "C" if fat == 16 else "A")
                     for number, (fat, _, _) in FAT_PARTITIONS.items()]
        for setting, letter in settings:
            with self.subTest(setting=setting):
                result = self.run_script(setting, "-lR", letter + ":\\")
                self.assertEqual((result.stderr, result.returncode), (b"exit status 0\n", 0))
                self.assertEqual(result.stdout, self.host_listing(setting, letter, "-lR", letter + ":\\"))
                self.assertRegex(result.stdout, rb" (readme|part\d)\.txt\n")
        result = self.run_script(disk.path + ":4", "-l")
        self.assertEqual((result.stdout, result.returncode), (b"", 1))
        self.assertEqual(result.stderr, b"run-dirlist: %s has no FAT partition 4\n" % disk.path.encode())

    def test_an_image_dosbox_cannot_read_is_refused_with_why(self):
        disk = Image.hard_disk(os.path.join(session.folder("fat32"), "fat32.img"), 32, cylinders=70,
                               cluster_sectors=1)
        result = self.run_script(disk.path, "-l")
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr, b"run-dirlist: %s holds FAT32, which DOSBox 0.74 cannot read\n"
                         % disk.path.encode())
        self.assertEqual(result.returncode, 1)

    def test_names_come_out_in_the_locales_character_set(self):
        # On an image DOS writes code page 932, converted as the host
        # program converts it; a host folder's names are the host's own.
        disk = Image.floppy(os.path.join(session.folder("japanese"), "floppy.img"))
        disk.put("NIHON.TXT", 1)
        disk.rename("NIHON.TXT", "\u65e5\u672c.TXT".encode("cp932"))
        for locale in ("C.UTF-8", "C"):
            with self.subTest(locale=locale):
                result = self.run_script(disk.path, "-1", env={"LC_ALL": locale})
                self.assertEqual(result.stdout, self.host_listing(disk.path, "A", "-1", "a:\\",
                                                                 env={"LC_ALL": locale}))
        self.assertEqual(self.run_script(disk.path, "-1", env={"LC_ALL": "C.UTF-8"}).stdout,
                         "\u65e5\u672c.txt\n".encode())
        folder = session.folder("host names")
        harness.make_file(os.path.join(folder, "\u65e5\u672c.txt"), 1)
        result = self.run_script(folder, "-1", env={"LC_ALL": "C.UTF-8"})
        self.assertEqual(result.stdout, "\u65e5\u672c.txt\n".encode())

    def test_a_folder_is_drive_c_and_errors_come_before_the_status(self):
        # More names than the whole data segment holds.
        folder = session.folder("too many")
        capacity.fill_folder(os.path.join(folder, "MANY"), TOO_MANY)
        result = self.run_script(folder, "-l", "MANY")
        self.assertEqual(result.stdout, b"")
        self.assertRegex(result.stderr, rb"^FATAL ERROR: out of memory; failed in \w+\(\)\nexit status 1\n$")
        self.assertEqual(result.returncode, 1)


if __name__ == "__main__":
    unittest.main()

"""FAT disk images made with mtools and dosfstools, and patched in place
where a test needs bytes that no tool writes (code-page names, a stored
0x05, damage). The host program reads them as drives, DOSBox mounts them.

An Image is a floppy (the whole file one volume) or a hard disk: a master
boot record, then one partition from the second track to the end, on
whole cylinders of 16 heads and 63 sectors a track. That size is what
DOSBox's imgmount needs to mount a hard disk without -size. Everything is
written in UTC, so listings read back the times given, and a host tree
copied in keeps its host times as UTC.

    disk = Image.hard_disk(path, 16, cylinders=40, cluster_sectors=4, label="DATA")
    disk.put("SUB/A.TXT", 10, (1994, 3, 7, 14, 5, 6), ("+h",))
    disk.copy_tree(host_folder)
"""
import calendar
import json
import os
import shutil
import struct
import subprocess
import tempfile

SECTOR = 512
TRACK = 63  # sectors a track
HEADS = 16
PARTITION_START = TRACK  # the first sector of the second track
PARTITION_TYPES = {12: 0x01, 16: 0x06, 32: 0x0C}
ACTIVE = 0x80
PARTITION_TABLE = 446
BOOT_SIGNATURE = b"\x55\xaa"
# dosfstools and fdisk lie in /usr/sbin, which a user's search path may
# leave out.
MKFS_FAT = shutil.which("mkfs.fat") or "/usr/sbin/mkfs.fat"
SFDISK = shutil.which("sfdisk") or "/usr/sbin/sfdisk"
# What a disk and its entries are dated when a test gives no moment.
DEFAULT_MOMENT = (1994, 1, 1, 0, 0, 0)

# Offsets of a directory entry's fields, and its size.
ENTRY = 32
NAME = 11
ATTRIBUTE = 11
LONG_NAME_PART = 0x0F
FIRST_CLUSTER_HIGH = 20
FIRST_CLUSTER_LOW = 26


def tool_environment(when=None, short_names=False):
    """mtools on images of any geometry, in UTC; short_names keeps it from
    storing long names (a host name is then stored as its 8.3 name)."""
    env = dict(os.environ, TZ="UTC", MTOOLS_SKIP_CHECK="1")
    env.pop("MTOOLSRC", None)
    if short_names:
        env["MTOOLS_NO_VFAT"] = "1"
    if when is not None:
        env["SOURCE_DATE_EPOCH"] = str(calendar.timegm(when + (0, 0, 0)))
    return env


def tool(*command, when=None, short_names=False):
    subprocess.run(command, check=True, env=tool_environment(when, short_names), stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def stored_name(name):
    """The 11 bytes a directory entry holds for an 8.3 name (bytes or str)."""
    if isinstance(name, str):
        name = name.encode("ascii")
    base, _, extension = name.partition(b".")
    return base.ljust(8, b" ") + extension.ljust(3, b" ")


def master_boot_record(partition_type, start, count):
    """A first sector with one active partition of count sectors at start
    (its cylinders, heads and sectors left 0: neither DOSBox nor the host
    program reads them)."""
    entry = struct.pack("<B3sB3sII", ACTIVE, bytes(3), partition_type, bytes(3), start, count)
    record = bytearray(SECTOR)
    record[PARTITION_TABLE:PARTITION_TABLE + len(entry)] = entry
    record[-len(BOOT_SIGNATURE):] = BOOT_SIGNATURE
    return bytes(record)


class Image:
    def __init__(self, path, offset):
        self.path = path
        self.offset = offset  # bytes before the volume's boot sector
        self.target = path if offset == 0 else "%s@@%d" % (path, offset)

    @classmethod
    def floppy(cls, path, kilobytes=1440, label=None, when=DEFAULT_MOMENT):
        """A formatted floppy of that size, FAT12; 1.44 MB has clusters of
        one sector."""
        command = ["mformat", "-C", "-f", str(kilobytes), "-i", path]
        if label:
            command += ["-v", label]
        tool(*command + ["::"], when=when)
        return cls(path, 0)

    @classmethod
    def volume(cls, path, fat, kilobytes, when=DEFAULT_MOMENT):
        """A volume image without a partition table: the FAT file system of
        that width from the file's first sector on."""
        with open(path, "wb") as f:
            f.truncate(kilobytes * 1024)
        tool(MKFS_FAT, "-F", str(fat), "-i", "12345678", path, when=when)
        return cls(path, 0)

    @classmethod
    def hard_disk(cls, path, fat, cylinders, cluster_sectors, label=None, when=DEFAULT_MOMENT):
        """A disk of so many cylinders with one FAT partition that fills it
        but its first track."""
        partition_sectors = cylinders * HEADS * TRACK - PARTITION_START
        with open(path, "wb") as f:
            f.truncate((PARTITION_START + partition_sectors) * SECTOR)
            f.write(master_boot_record(PARTITION_TYPES[fat], PARTITION_START, partition_sectors))
        command = [MKFS_FAT, "-F", str(fat), "--offset", str(PARTITION_START), "-h", str(PARTITION_START),
                   "-s", str(cluster_sectors), "-i", "12345678"]
        if label:
            command += ["-n", label]
        tool(*command + [path, str(partition_sectors * SECTOR // 1024)], when=when)
        return cls(path, PARTITION_START * SECTOR)

    def put(self, name, size=0, when=DEFAULT_MOMENT, attributes=()):
        """A file of size bytes at a DOS path (SUB/NAME.TXT), written at
        when, then given mattrib's attribute flags ("+h", "-a"). A name
        that is no 8.3 name is stored as a long name and its alias."""
        with tempfile.NamedTemporaryFile() as source:
            source.write(b"x" * size)
            source.flush()
            moment = calendar.timegm(when + (0, 0, 0))
            os.utime(source.name, (moment, moment))
            tool("mcopy", "-m", "-o", "-i", self.target, source.name, "::" + name)
        self.attributes(name, attributes)

    def copy_tree(self, host_folder):
        """Every entry of host_folder, and all below it, into the root in
        one run of mcopy (fast for folders of thousands), with the host's
        times of last write. Host names are stored as they stand, short
        names only: give them in 8.3 form and upper case."""
        entries = sorted(os.path.join(host_folder, name) for name in os.listdir(host_folder))
        if entries:
            tool("mcopy", "-s", "-m", "-i", self.target, *entries, "::/", short_names=True)

    def attributes(self, name, flags):
        if flags:
            tool("mattrib", "-i", self.target, *flags, "::" + name)

    def folder(self, name, when=DEFAULT_MOMENT, attributes=()):
        tool("mmd", "-i", self.target, "::" + name, when=when)
        self.attributes(name, attributes)

    def delete(self, name):
        tool("mdel", "-i", self.target, "::" + name)

    # ---- bytes ----------------------------------------------------------

    def read(self):
        with open(self.path, "rb") as f:
            return f.read()

    def write_at(self, offset, data):
        """Bytes at an offset into the volume."""
        with open(self.path, "r+b") as f:
            f.seek(self.offset + offset)
            f.write(data)

    def entry(self, name):
        """The offset into the volume of the one directory entry that holds
        this stored name."""
        image = self.read()
        wanted = stored_name(name)
        found = [at - self.offset for at in range(self.offset, len(image) - ENTRY + 1, ENTRY)
                 if image[at:at + NAME] == wanted and image[at + ATTRIBUTE] != LONG_NAME_PART]
        assert len(found) == 1, (name, found)
        return found[0]

    def rename(self, name, new_name):
        """Stores other bytes as an entry's name: code-page text, 0x05."""
        self.write_at(self.entry(name), stored_name(new_name))

    def first_cluster(self, name):
        at = self.offset + self.entry(name)
        image = self.read()
        low, = struct.unpack_from("<H", image, at + FIRST_CLUSTER_LOW)
        high, = struct.unpack_from("<H", image, at + FIRST_CLUSTER_HIGH)
        return high << 16 | low

    def set_first_cluster(self, name, cluster):
        at = self.entry(name)
        self.write_at(at + FIRST_CLUSTER_HIGH, struct.pack("<H", cluster >> 16))
        self.write_at(at + FIRST_CLUSTER_LOW, struct.pack("<H", cluster & 0xFFFF))

    def boot_sector(self):
        image = self.read()
        return image[self.offset:self.offset + SECTOR]

    def layout(self):
        """Where the FAT (the first) and the data clusters begin, in bytes
        into the volume, the cluster size and the FAT's width in bits."""
        boot = self.boot_sector()
        per_sector, per_cluster, reserved, fats, root_entries, total16 = struct.unpack_from("<HBHBHH", boot, 11)
        fat16, = struct.unpack_from("<H", boot, 22)
        total32, fat32 = struct.unpack_from("<II", boot, 32)
        fat_sectors = fat16 or fat32
        total = total16 or total32
        root_sectors = (root_entries * ENTRY + per_sector - 1) // per_sector
        data = reserved + fats * fat_sectors + root_sectors
        clusters = (total - data) // per_cluster
        width = 12 if clusters < 4085 else 16 if clusters < 65525 else 32
        return reserved * per_sector, data * per_sector, per_cluster * per_sector, width

    def fat_entry(self, cluster):
        fat, _, _, width = self.layout()
        image = self.read()
        if width == 12:
            pair, = struct.unpack_from("<H", image, self.offset + fat + cluster + cluster // 2)
            return pair >> 4 if cluster & 1 else pair & 0xFFF
        if width == 16:
            return struct.unpack_from("<H", image, self.offset + fat + cluster * 2)[0]
        return struct.unpack_from("<I", image, self.offset + fat + cluster * 4)[0] & 0x0FFFFFFF

    def set_fat_entry(self, cluster, value):
        fat, _, _, width = self.layout()
        if width == 12:
            at = fat + cluster + cluster // 2
            old, = struct.unpack_from("<H", self.read(), self.offset + at)
            if cluster & 1:
                new = (old & 0x000F) | (value << 4)
            else:
                new = (old & 0xF000) | value
            self.write_at(at, struct.pack("<H", new & 0xFFFF))
        elif width == 16:
            self.write_at(fat + cluster * 2, struct.pack("<H", value))
        else:
            self.write_at(fat + cluster * 4, struct.pack("<I", value))


class PartitionedDisk:
    """A hard disk of whole cylinders whose partition table sfdisk writes
    from a script, the partitions numbered as DOS numbers them and as
    sfdisk does: 1 to 4 the table's entries, then the logical drives of the
    extended partition in their chain order. Each FAT partition is
    formatted by format() and then filled as an Image.

        disk = PartitionedDisk(path, 40, ["start=63, size=16065, type=6", ...])
        first = disk.format(1, 16, cluster_sectors=2, label="FIRST")
    """

    def __init__(self, path, cylinders, script):
        self.path = path
        with open(path, "wb") as f:
            f.truncate(cylinders * HEADS * TRACK * SECTOR)
        text = "label: dos\nunit: sectors\n" + "".join(line + "\n" for line in script)
        subprocess.run([SFDISK, "-q", "--no-reread", "--no-tell-kernel", path], input=text.encode(), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        table = json.loads(subprocess.run([SFDISK, "-J", path], check=True, capture_output=True).stdout)
        # number: (first sector, sectors, type)
        self.partitions = {int(entry["node"][len(path):]): (entry["start"], entry["size"], int(entry["type"], 16))
                           for entry in table["partitiontable"]["partitions"]}

    def format(self, number, fat, cluster_sectors, label, when=DEFAULT_MOMENT):
        start, sectors, _ = self.partitions[number]
        tool(MKFS_FAT, "-F", str(fat), "--offset", str(start), "-h", str(start), "-s", str(cluster_sectors),
             "-n", label, "-i", "12345678", self.path, str(sectors * SECTOR // 1024), when=when)
        return Image(self.path, start * SECTOR)

    def as_first_partition(self, number, target):
        """A copy of the disk whose table's first entry is this partition's
        (its start from the disk's first sector, its size and type):
        DOSBox's imgmount -t hdd mounts the first entry alone."""
        start, sectors, kind = self.partitions[number]
        shutil.copyfile(self.path, target)
        entry = struct.pack("<B3sB3sII", ACTIVE, bytes(3), kind, bytes(3), start, sectors)
        with open(target, "r+b") as f:
            f.seek(PARTITION_TABLE)
            f.write(entry)
        return target


# A disk of two primary FAT partitions (FAT16, FAT12), an extended
# partition of two logical drives (FAT16, FAT12) and a Linux partition;
# clusters of 1, 2 and 4 sectors, so that each drive's -s shows its own.
PARTITIONS = ["start=63, size=16065, type=6", "start=16128, size=4032, type=1", "start=20160, size=16128, type=5",
              "start=36288, size=4032, type=83", "size=10017, type=6", "size=5000, type=1"]
# number: (FAT width, sectors a cluster, label)
FAT_PARTITIONS = {1: (16, 2, "FIRST"), 2: (12, 4, "SECOND"), 5: (16, 1, "FIFTH"), 6: (12, 2, "SIXTH")}


def make_partitioned_disk(path):
    """The disk of PARTITIONS, each FAT partition holding a file and a
    folder of its own number."""
    disk = PartitionedDisk(path, 40, PARTITIONS)
    for number, (fat, cluster_sectors, label) in FAT_PARTITIONS.items():
        volume = disk.format(number, fat, cluster_sectors, label)
        volume.put("PART%d.TXT" % number, 1000 * number + 1, (1994, 3, number, 1, 2, 4))
        volume.folder("DIR%d" % number, (1995, 1, number, 0, 0, 0))
        volume.put("DIR%d/IN%d.C" % (number, number), number, (1996, 1, number, 0, 0, 0))
    return disk


def put_every_kind(disk):
    """A file of each attribute, a name without extension and a tree three
    folders deep, at the moments the listings of the tests show."""
    disk.put("README.TXT", 1234, (1994, 3, 7, 14, 5, 6))
    disk.put("HIDDEN.SYS", 10, (1994, 3, 8, 0, 0, 0), ("+h",))
    disk.put("SYSTEM.COM", 20, (1994, 3, 9, 23, 59, 58), ("+s",))
    disk.put("READONLY.TXT", 30, (1980, 1, 1, 0, 0, 0), ("+r", "-a"))
    disk.put("ALL.BIN", 40, (2107, 12, 31, 23, 59, 58), ("+h", "+s", "+r"))
    disk.put("NOEXT", 5, (1995, 5, 5, 5, 5, 4))
    disk.folder("LEVEL1", (1990, 1, 1, 1, 1, 0))
    disk.folder("LEVEL1/LEVEL2", (1990, 2, 2, 2, 2, 0))
    disk.folder("LEVEL1/LEVEL2/LEVEL3", (1990, 3, 3, 3, 3, 0))
    disk.put("LEVEL1/LEVEL2/LEVEL3/DEEP.C", 513, (1990, 4, 4, 4, 4, 4))
    disk.put("LEVEL1/ONE.H", 1, (1990, 5, 5, 5, 5, 4))

"""FAT disk images made with mtools and dosfstools, and patched in place
where a test needs bytes that no tool writes (code-page names, a stored
0x05, damage).

An Image is a floppy (the whole file one volume) or a hard disk (a master
boot record, then one partition at sector 63 of a geometry of 63 sectors
and 16 heads, as DOSBox's imgmount takes it). Everything is written with
the times given, in UTC, so listings read back as written."""
import calendar
import os
import shutil
import struct
import subprocess
import tempfile

SECTOR = 512
TRACK = 63
HEADS = 16
PARTITION_START = TRACK  # the first sector of the second track
PARTITION_TYPES = {12: 0x01, 16: 0x06, 32: 0x0C}
# dosfstools lies in /usr/sbin, which a user's search path may leave out.
MKFS_FAT = shutil.which("mkfs.fat") or "/usr/sbin/mkfs.fat"

# Offsets of a directory entry's fields, and its size.
ENTRY = 32
ATTRIBUTE = 11
FIRST_CLUSTER_HIGH = 20
WRITE_TIME = 22
WRITE_DATE = 24
FIRST_CLUSTER_LOW = 26


def tool_environment(when=None):
    env = dict(os.environ, TZ="UTC", MTOOLS_SKIP_CHECK="1")
    env.pop("MTOOLSRC", None)
    if when is not None:
        env["SOURCE_DATE_EPOCH"] = str(calendar.timegm(when + (0, 0, 0)))
    return env


def tool(*command, when=None):
    subprocess.run(command, check=True, env=tool_environment(when),
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def stored_name(name):
    """The 11 bytes a directory entry holds for an 8.3 name (bytes or str)."""
    if isinstance(name, str):
        name = name.encode("ascii")
    base, _, extension = name.partition(b".")
    return base.ljust(8, b" ") + extension.ljust(3, b" ")


class Image:
    def __init__(self, path, offset, cylinders=None):
        self.path = path
        self.offset = offset  # bytes before the volume's boot sector
        self.cylinders = cylinders
        self.target = path if offset == 0 else "%s@@%d" % (path, offset)

    @classmethod
    def floppy(cls, path, kilobytes=1440, label=None, when=(1994, 1, 1, 0, 0, 0)):
        command = ["mformat", "-C", "-f", str(kilobytes), "-i", path]
        if label:
            command += ["-v", label]
        tool(*command + ["::"], when=when)
        return cls(path, 0)

    @classmethod
    def hard_disk(cls, path, fat, cylinders, cluster_sectors, label=None, when=(1994, 1, 1, 0, 0, 0)):
        """A disk of so many cylinders with one FAT partition that fills it."""
        sectors = cylinders * HEADS * TRACK
        partition_sectors = sectors - PARTITION_START
        with open(path, "wb") as f:
            f.truncate(sectors * SECTOR)
            record = bytearray(SECTOR)
            record[446:462] = struct.pack("<B3sB3sII", 0x80, b"\0\0\0", PARTITION_TYPES[fat], b"\0\0\0",
                                          PARTITION_START, partition_sectors)
            record[510:512] = b"\x55\xaa"
            f.write(record)
        command = [MKFS_FAT, "-F", str(fat), "--offset", str(PARTITION_START), "-h", str(PARTITION_START),
                   "-s", str(cluster_sectors), "-i", "12345678"]
        if label:
            command += ["-n", label]
        tool(*command + [path, str(partition_sectors * SECTOR // 1024)], when=when)
        return cls(path, PARTITION_START * SECTOR, cylinders)

    def put(self, name, size=0, when=(1994, 1, 1, 0, 0, 0), attributes=()):
        """A file of size bytes at a DOS path (SUB/NAME.TXT), written at
        when, then given mattrib's attribute flags ("+h", "-a")."""
        with tempfile.NamedTemporaryFile() as source:
            source.write(b"x" * size)
            source.flush()
            moment = calendar.timegm(when + (0, 0, 0))
            os.utime(source.name, (moment, moment))
            tool("mcopy", "-m", "-o", "-i", self.target, source.name, "::" + name)
        self.attributes(name, attributes)

    def attributes(self, name, flags):
        if flags:
            tool("mattrib", "-i", self.target, *flags, "::" + name)

    def folder(self, name, when=(1994, 1, 1, 0, 0, 0), attributes=()):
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
                 if image[at:at + 11] == wanted and image[at + ATTRIBUTE] != 0x0F]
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

"""FAT disk images to mount in DOSBox: a 1.44 MB floppy of FAT12, or a
hard disk of one FAT16 partition, formatted by Debian's dosfstools
(mkfs.fat) and filled by its mtools (mmd, mcopy, mattrib).

    image = fat_image.hard_disk(path, sectors_per_cluster=4, label="DATA")
    image.copy_tree(host_folder)         # each entry under the root
    image.set_attributes("+h", "SECRET.TXT")

Host names become the image's names as they stand: give them in 8.3
form and upper case, so that no long name is stored beside them.
"""

import os
import shutil
import struct
import subprocess

SECTOR = 512
FLOPPY_KB = 1440

# A hard disk as DOSBox reads its geometry from the partition table:
# 16 heads, 63 sectors a track, the partition from the second track on.
HEADS = 16
SECTORS_PER_TRACK = 63
PARTITION_START = SECTORS_PER_TRACK
PARTITION_FAT16 = 0x06
BOOT_SIGNATURE = b"\x55\xaa"
PARTITION_TABLE = 446

# mkfs.fat lies in /usr/sbin, which a user's PATH may leave out.
MKFS_FAT = shutil.which("mkfs.fat") or "/usr/sbin/mkfs.fat"

# mtools on images of any geometry, keeping to short names.
MTOOLS_ENVIRONMENT = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="1")


def tool(*command):
    subprocess.run(command, check=True, env=MTOOLS_ENVIRONMENT, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


class Image:
    def __init__(self, path, offset):
        self.path = path
        self.offset = offset

    @property
    def target(self):
        """The image as mtools names it, the partition's offset included."""
        return "%s@@%d" % (self.path, self.offset)

    def make_folder(self, dos_path):
        tool("mmd", "-i", self.target, "::" + dos_path.replace("\\", "/"))

    def copy_tree(self, host_folder, dos_folder=""):
        """Every entry of host_folder, and all below it, into dos_folder
        (the root by default), keeping the host's times of last write."""
        entries = sorted(os.path.join(host_folder, name) for name in os.listdir(host_folder))
        if entries:
            tool("mcopy", "-s", "-m", "-i", self.target, *entries, "::" + dos_folder.replace("\\", "/") + "/")

    def set_attributes(self, flags, dos_path):
        """mattrib's flags, such as "+h" or "+r", on one entry."""
        tool("mattrib", "-i", self.target, flags, "::" + dos_path.replace("\\", "/"))

    def store_first_byte(self, name, byte):
        """Writes byte over the first byte of the directory entry stored
        for name (11 bytes, base and extension filled with blanks, as
        "ABC     TXT"): the way to store what mtools does not write."""
        with open(self.path, "r+b") as f:
            data = f.read()
            at = data.find(name.encode("ascii"), self.offset)
            if at < 0 or data.find(name.encode("ascii"), at + 1) >= 0:
                raise ValueError("%s is not stored exactly once in %s" % (name, self.path))
            f.seek(at)
            f.write(bytes([byte]))


def floppy(path, label):
    """A formatted 1.44 MB floppy, FAT12 with clusters of one sector."""
    tool(MKFS_FAT, "-C", "-F", "12", "-n", label, path, str(FLOPPY_KB))
    return Image(path, 0)


def hard_disk(path, cylinders, sectors_per_cluster, label):
    """A hard disk of the given cylinders, one FAT16 partition over all
    of it but its first track."""
    sectors = cylinders * HEADS * SECTORS_PER_TRACK
    with open(path, "wb") as f:
        f.truncate(sectors * SECTOR)
        f.write(master_boot_record(PARTITION_START, sectors - PARTITION_START))
    tool(MKFS_FAT, "-F", "16", "-s", str(sectors_per_cluster), "-n", label,
         "-h", str(PARTITION_START), "--offset", str(PARTITION_START),
         path, str((sectors - PARTITION_START) * SECTOR // 1024))
    return Image(path, PARTITION_START * SECTOR)


def cylinder_head_sector(sector):
    """The three bytes of a partition entry that give sector's place."""
    cylinder, rest = divmod(sector, HEADS * SECTORS_PER_TRACK)
    head, index = divmod(rest, SECTORS_PER_TRACK)
    return bytes([head, (index + 1) | (cylinder >> 2 & 0xC0), cylinder & 0xFF])


def master_boot_record(start, count):
    """A first sector with one FAT16 partition of count sectors at start."""
    entry = (b"\x00" + cylinder_head_sector(start) + bytes([PARTITION_FAT16])
             + cylinder_head_sector(start + count - 1) + struct.pack("<II", start, count))
    record = bytearray(SECTOR)
    record[PARTITION_TABLE:PARTITION_TABLE + len(entry)] = entry
    record[-len(BOOT_SIGNATURE):] = BOOT_SIGNATURE
    return bytes(record)

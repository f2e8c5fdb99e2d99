"""Disk images as DOSBox can mount them.

The host program reads a floppy or volume image (a boot sector with a BIOS
parameter block at its start) or a hard-disk image (a master boot record
whose first FAT partition begins with one), FAT12, FAT16 or FAT32. DOSBox
0.74's imgmount takes less: a floppy of one of the floppy sizes, holding
FAT12, or a hard disk of whole cylinders of 16 heads and 63 sectors a
track whose first partition holds FAT16, sectors of 512 bytes in both.

The host program also reads any FAT partition of a hard disk, set as
disk.img:N (1 to 4 the table's entries, 5 on the logical drives of its
extended partition in their chain's order), where DOSBox mounts only the
first entry of a table; and CD images: an ISO 9660 image of 2,048-byte
sectors, raw sectors of 2,352 bytes, or a cue sheet, which DOSBox mounts
with imgmount -t iso (a sheet by its name's .cue).

mountable gives what to mount for an image's setting: the image itself
where DOSBox takes it as it is, else a copy made for the run in a folder
of the caller's that it does take: a FAT12 volume of up to 2.88 MB padded
to the next floppy size, or a FAT16 volume (a partition's too) as the one
partition of a hard disk of whole cylinders. An image DOSBox cannot read
in any form (FAT32, a larger FAT12 volume, other sectors than 512 bytes)
is refused with why.
"""
import os
import struct

SECTOR = 512
TRACK = 63  # sectors a track
HEADS = 16
CYLINDER = TRACK * HEADS * SECTOR
# Image sizes in bytes that DOSBox mounts as floppies: 160 KB to 2.88 MB.
FLOPPY_SIZES = sorted(kb * 1024 for kb in (160, 180, 320, 360, 720, 1200, 1440, 2880))
# The partition types of FAT that the host program takes.
FAT_PARTITIONS = {0x01, 0x04, 0x06, 0x0B, 0x0C, 0x0E}
FAT16_PARTITION = 0x06
EXTENDED_PARTITIONS = {0x05, 0x0F, 0x85}
FIRST_LOGICAL = 5
PARTITION_TABLE = 446
BOOT_SIGNATURE = b"\x55\xaa"
COPY_BLOCK = 1 << 20


class NotMountable(Exception):
    """An image DOSBox reads in no form, or no FAT image at all."""


class Volume:
    """A FAT volume found in an image: where it starts, its BIOS parameter
    block's figures, and its FAT type by its count of clusters."""

    def __init__(self, offset, sector):
        (self.sector_size, self.cluster_sectors, reserved, fats, root_entries, small_total, _, fat_small
         ) = struct.unpack_from("<HBHBHHBH", sector, 11)
        big_total, = struct.unpack_from("<I", sector, 32)
        fat_big, = struct.unpack_from("<I", sector, 36)
        self.offset = offset
        self.valid = (self.sector_size in (512, 1024, 2048, 4096) and self.cluster_sectors in (1, 2, 4, 8, 16, 32, 64, 128)
                      and reserved >= 1 and fats >= 1 and sector[510:512] == BOOT_SIGNATURE)
        if not self.valid:
            return
        self.sectors = small_total or big_total
        fat_sectors = fat_small or fat_big
        root_sectors = (root_entries * 32 + self.sector_size - 1) // self.sector_size
        clusters = (self.sectors - reserved - fats * fat_sectors - root_sectors) // self.cluster_sectors
        self.fat = 12 if clusters < 4085 else 16 if clusters < 65525 else 32
        self.size = self.sectors * self.sector_size


def find_volume(path):
    """The FAT volume of the image, and the number of its partition entry
    (None for a volume image), as the host program finds it."""
    with open(path, "rb") as file:
        first = file.read(SECTOR)
        if len(first) < SECTOR:
            raise NotMountable("%s holds no FAT file system" % path)
        volume = Volume(0, first)
        if volume.valid:
            return volume, None
        if first[510:512] == BOOT_SIGNATURE:
            for number in range(4):
                kind = first[PARTITION_TABLE + 16 * number + 4]
                start, = struct.unpack_from("<I", first, PARTITION_TABLE + 16 * number + 8)
                if kind in FAT_PARTITIONS:
                    file.seek(start * SECTOR)
                    volume = Volume(start * SECTOR, file.read(SECTOR))
                    if volume.valid:
                        return volume, number
                    break
    raise NotMountable("%s holds no FAT file system" % path)


def partitions(path):
    """The partitions of a hard-disk image as DOS numbers them: number ->
    (type, first sector). An extended partition's chain ends at a record
    met before or one the image lacks."""
    found = {}

    def table(record):
        return [struct.unpack_from("<4xB3xI", record, PARTITION_TABLE + 16 * n) for n in range(4)]

    with open(path, "rb") as file:
        first = file.read(SECTOR)
        if len(first) < SECTOR or first[510:512] != BOOT_SIGNATURE:
            return found
        entries = table(first)
        for number, (kind, start) in enumerate(entries, 1):
            if kind:
                found[number] = (kind, start)
        extended = next((start for kind, start in entries if kind in EXTENDED_PARTITIONS), None)
        at, seen, number = extended, {0}, FIRST_LOGICAL
        while at is not None and at not in seen:
            seen.add(at)
            file.seek(at * SECTOR)
            record = file.read(SECTOR)
            if len(record) < SECTOR or record[510:512] != BOOT_SIGNATURE:
                break
            entries = table(record)
            drive = next(((kind, start) for kind, start in entries if kind and kind not in EXTENDED_PARTITIONS), None)
            if drive:
                found[number] = (drive[0], at + drive[1])
                number += 1
            link = next((start for kind, start in entries if kind in EXTENDED_PARTITIONS), None)
            at = None if link is None else extended + link
    return found


def partition_volume(path, number):
    """The FAT volume of partition number, as the host program finds it."""
    kind, start = partitions(path).get(number, (None, 0))
    if kind not in FAT_PARTITIONS:
        raise NotMountable("%s has no FAT partition %d" % (path, number))
    with open(path, "rb") as file:
        file.seek(start * SECTOR)
        volume = Volume(start * SECTOR, file.read(SECTOR))
    if not volume.valid:
        raise NotMountable("%s: partition %d holds no FAT file system" % (path, number))
    return volume


def split_setting(setting):
    """The file and the partition number of a setting disk.img:N, the number
    None for a file named as it stands."""
    file, colon, digits = setting.rpartition(":")
    if os.path.exists(setting) or not colon or not file or not digits.isdigit():
        return setting, None
    return file, int(digits)


def is_cd_image(path):
    """Whether the file is a CD image DOSBox mounts with -t iso: a cue sheet
    by its name, or a volume descriptor where 2,048-byte or raw sectors
    of mode 1 or 2 put it."""
    if path.lower().endswith(".cue"):
        return True
    with open(path, "rb") as file:
        for at in (16 * 2048, 16 * 2352 + 16, 16 * 2352 + 24):
            file.seek(at + 1)
            if file.read(5) == b"CD001":
                return True
    return False


def copy_volume(path, volume, target, at, size):
    """Writes the volume's bytes from path into target at offset at, leaving
    holes where they are zeros, and makes target size bytes long."""
    with open(path, "rb") as source, open(target, "r+b" if os.path.exists(target) else "wb") as out:
        source.seek(volume.offset)
        left = min(volume.size, os.path.getsize(path) - volume.offset)
        out.seek(at)
        while left > 0:
            block = source.read(min(COPY_BLOCK, left))
            if not block:
                break
            left -= len(block)
            if block.count(0) == len(block):
                out.seek(len(block), os.SEEK_CUR)
            else:
                out.write(block)
        out.truncate(size)


def hard_disk(path, volume, target):
    """A hard disk of whole cylinders whose one partition, FAT16, from the
    second track on, is the volume."""
    sectors = TRACK + (volume.size + SECTOR - 1) // SECTOR
    size = -(-sectors * SECTOR // CYLINDER) * CYLINDER
    entry = struct.pack("<B3sB3sII", 0x80, bytes(3), FAT16_PARTITION, bytes(3), TRACK, size // SECTOR - TRACK)
    record = bytearray(SECTOR)
    record[PARTITION_TABLE:PARTITION_TABLE + len(entry)] = entry
    record[510:512] = BOOT_SIGNATURE
    with open(target, "wb") as out:
        out.write(record)
    copy_volume(path, volume, target, TRACK * SECTOR, size)


def mountable(setting, folder):
    """("floppy", "hdd" or "iso", the image to mount) for the image a setting
    names (a file, or disk.img:N); a copy made for the run lies in folder."""
    path, number = split_setting(setting)
    if not os.path.isfile(path):
        raise NotMountable("no image %s" % path)
    if number is None and is_cd_image(path):
        return "iso", path
    size = os.path.getsize(path)
    if number is None and size in FLOPPY_SIZES:
        return "floppy", path
    volume, partition = find_volume(path) if number is None else (partition_volume(path, number), number - 1)
    if volume.sector_size != SECTOR:
        raise NotMountable("%s has sectors of %d bytes; DOSBox reads disks of %d-byte sectors only"
                           % (path, volume.sector_size, SECTOR))
    target = os.path.join(folder, "disk.img")
    if volume.fat == 16:
        if partition == 0 and size % CYLINDER == 0:
            return "hdd", path
        hard_disk(path, volume, target)
        return "hdd", target
    if volume.fat == 12 and volume.size <= FLOPPY_SIZES[-1]:
        copy_volume(path, volume, target, 0, next(floppy for floppy in FLOPPY_SIZES if floppy >= volume.size))
        return "floppy", target
    if volume.fat == 12:
        raise NotMountable("%s holds FAT12 of %d KB; DOSBox mounts FAT12 as a floppy of at most 2,880 KB only"
                           % (path, volume.size // 1024))
    raise NotMountable("%s holds FAT32, which DOSBox 0.74 cannot read" % path)

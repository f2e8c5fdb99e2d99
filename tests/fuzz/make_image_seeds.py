#!/usr/bin/env python3
"""Writes the seeds of fuzz_image_drive into corpus/image_drive, each in the
target's input form (how the drive is set, then the image's size and its
sectors that are not all zeros):

- FAT images made with mtools and dosfstools: a floppy, a partitioned
  FAT16 disk and a partitioned FAT32 disk, and a floppy whose folder's
  stored name is eleven blanks (its path names the root again);
- a disk of several partitions, set to its first logical drive (:5);
- CD images made with genisoimage: one of 2,048-byte sectors, one in raw
  sectors of mode 1 without a sheet, one of mode 2 named by a cue sheet,
  and one whose subfolder is the root again.

Run again when the form changes."""
import os
import struct
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import cd_images  # noqa: E402
from fat_images import Image, make_partitioned_disk  # noqa: E402

SECTOR = 512
CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "image_drive")
# How an input sets the drive.
SET_TO_IMAGE, SET_TO_PARTITION, SET_TO_CUE_SHEET = 0, 1, 2
# A small tree for the CD images: a subfolder, a hidden file, a long name.
CD_TREE = {
    "README.TXT": (600, (1994, 3, 7, 14, 5, 6)),
    "HIDDEN.DAT": (1, (1994, 3, 8, 0, 0, 0)),
    "A long name.text": (3, (1975, 1, 1, 0, 0, 0)),
    "SUB": ({"INNER.C": (5, (1990, 1, 2, 3, 4, 5)), "DEEP": ({"Z.H": (7, (1990, 4, 4, 4, 4, 4))}, (1990, 3, 3))},
            (1990, 1, 1)),
}


def pieces(image):
    """The image's size, then each run of sectors holding other bytes than zeros."""
    out = struct.pack("<I", len(image))
    at = 0
    while at < len(image):
        if not any(image[at:at + SECTOR]):
            at += SECTOR
            continue
        end = at
        while end < len(image) and any(image[end:end + SECTOR]) and end - at < 60000:
            end += SECTOR
        run = image[at:end]
        out += struct.pack("<IH", at, len(run)) + run
        at = end
    return out


def read(path):
    with open(path, "rb") as f:
        return f.read()


def fill(disk):
    disk.put("README.TXT", 600, (1994, 3, 7, 14, 5, 6))
    disk.put("HIDDEN.SYS", 1, attributes=("+h", "+s"))
    disk.put("A long name.text", 3)
    disk.folder("SUB")
    disk.put("SUB/INNER.C", 5)
    disk.folder("SUB/DEEP")
    disk.put("SUB/DEEP/Z.H", 7)
    disk.put("GONE.TXT", 1)
    disk.delete("GONE.TXT")


def fat_seeds(folder):
    disks = {
        "floppy": Image.floppy(os.path.join(folder, "floppy.img"), kilobytes=360, label="SEED"),
        "fat16-disk": Image.hard_disk(os.path.join(folder, "fat16.img"), 16, 20, 4, label="SEED"),
        "fat32-disk": Image.hard_disk(os.path.join(folder, "fat32.img"), 32, 80, 1, label="SEED"),
    }
    for disk in disks.values():
        fill(disk)
    blank = Image.floppy(os.path.join(folder, "blank.img"), kilobytes=360)
    blank.folder("SUB")
    blank.put("SUB/INNER.C", 5)
    blank.write_at(blank.entry("SUB"), b" " * 11)
    disks["blank-folder"] = blank
    seeds = {name: bytes([SET_TO_IMAGE]) + pieces(disk.read()) for name, disk in disks.items()}
    partitioned = make_partitioned_disk(os.path.join(folder, "partitioned.img"))
    seeds["logical-drive"] = bytes([SET_TO_PARTITION, 5]) + pieces(read(partitioned.path))
    return seeds


def cd_seeds(folder):
    tree = cd_images.make_tree(os.path.join(folder, "tree"), CD_TREE)
    cd = cd_images.CdImage.make(os.path.join(folder, "cd.iso"), tree, "SEED", hidden=["HIDDEN.DAT"])
    seeds = {"cd": bytes([SET_TO_IMAGE]) + pieces(cd.read())}
    cd.write_raw(os.path.join(folder, "mode1.bin"), 1)
    seeds["cd-raw-mode1"] = bytes([SET_TO_IMAGE]) + pieces(read(os.path.join(folder, "mode1.bin")))
    cd.write_raw(os.path.join(folder, "mode2.bin"), 2)
    sheet = b'FILE "image.bin" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n'
    seeds["cd-cue-mode2"] = (bytes([SET_TO_CUE_SHEET]) + struct.pack("<H", len(sheet)) + sheet
                             + pieces(read(os.path.join(folder, "mode2.bin"))))
    cd.patch_record("DEEP", extent=cd.root_extent())
    seeds["cd-loop"] = bytes([SET_TO_IMAGE]) + pieces(cd.read())
    return seeds


def main():
    os.makedirs(CORPUS, exist_ok=True)
    for name in os.listdir(CORPUS):
        os.remove(os.path.join(CORPUS, name))
    with tempfile.TemporaryDirectory() as folder:
        seeds = fat_seeds(folder)
        seeds.update(cd_seeds(folder))
    for name, seed in seeds.items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(seed)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Builds the folders the benchmark lists, under one root that the bench maps
as drive C:

  flat20k/, flat100k/, flat1m/  flat folders of 20,000, 100,000 and
                                1,000,000 files
  tree/                         50,000 entries, six levels deep
  empty/                        nothing: the lister's own baseline

Names mix valid 8.3 names, long names that need generated short names (many
sharing their first characters, as camera and export files do) and names that
clash ignoring case. Sizes and modification times vary; files are sparse, so
the fixtures take almost no disk. Each folder has its own seeded generator:
the same names, sizes and times on every run.

Making a file is the file system's work (about 40 microseconds a file on
ext4, the folder locked meanwhile), so the folders are made side by side,
one process each, and the run takes about as long as the largest folder.

Writes manifest.json beside the folders: the entries of each, and the
format of the fixtures, so that a kept set is known again.
"""
import json
import os
import random
import sys
from concurrent.futures import ProcessPoolExecutor

# Changes whenever the fixtures would come out different.
FORMAT = 2

FLAT_SIZES = {"flat20k": 20_000, "flat100k": 100_000, "flat1m": 1_000_000}
TREE_ENTRIES = 50_000
TREE_DEPTH = 6
SEEDS = {"flat20k": 1994, "flat100k": 1995, "flat1m": 1996, "tree": 1997}

# Seconds since the epoch for 1985-01-01 and 2024-12-31.
EARLIEST = 473_385_600
LATEST = 1_735_603_200

LONG_STEMS = [
    "IMG_2023", "Quarterly report", "invoice-", "very_long_source_file_",
    "Screenshot from 2024-", "backup.tar", "meeting notes ", "DSC",
]
EXTENSIONS = ["TXT", "C", "H", "EXE", "COM", "BAT", "DOC", "", "JPG", "ZIP"]
LONG_EXTENSIONS = [".jpeg", ".docx", ".cpp", ".txt", ".png", ".gz", ".html", ""]


def short_name(rng, serial):
    """A name DOS could hold as it is: up to 8 and 3, any case."""
    base = rng.choice(["FILE", "DATA", "src", "Note", "A", "LOG", "X_"])
    base = (base + format(serial, "x"))[:8]
    extension = rng.choice(EXTENSIONS)
    return base + ("." + extension if extension else "")


def long_name(rng, serial):
    """A name that needs a generated short name: too long, a blank, two
    dots or a character DOS does not allow."""
    stem = rng.choice(LONG_STEMS)
    return f"{stem}{serial:06d}{rng.choice(['', ' (copy)', '+v2', '.old'])}{rng.choice(LONG_EXTENSIONS)}"


def flat_names(rng, count):
    """count distinct host names: half 8.3, a third long, the rest groups of
    two or three that differ only in case."""
    names = []
    seen = set()
    serial = 0
    while len(names) < count:
        serial += 1
        kind = rng.random()
        if kind < 0.5:
            group = [short_name(rng, serial)]
        elif kind < 0.85:
            group = [long_name(rng, serial)]
        else:
            base = f"Ca{serial:06x}.Txt"
            group = [base, base.upper(), base.lower()][: rng.choice([2, 3])]
        for name in group:
            if name not in seen and len(names) < count:
                seen.add(name)
                names.append(name)
    rng.shuffle(names)  # the host's own order is not the sorted one
    return names


def random_size(rng):
    roll = rng.random()
    if roll < 0.05:
        return 0
    if roll < 0.70:
        return rng.randrange(1, 16_384)
    if roll < 0.97:
        return rng.randrange(16_384, 4 << 20)
    return rng.randrange(4 << 20, 3 << 30)


def make_files(folder, names, rng):
    """The files, each made, sized and dated through its own descriptor."""
    at = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for name in names:
            descriptor = os.open(name, os.O_CREAT | os.O_WRONLY | os.O_EXCL, 0o644, dir_fd=at)
            try:
                size = random_size(rng)
                if size:
                    os.ftruncate(descriptor, size)
                moment = rng.randrange(EARLIEST, LATEST)
                os.utime(descriptor, (moment, moment))
            finally:
                os.close(descriptor)
    finally:
        os.close(at)


def make_flat(root, name):
    rng = random.Random(SEEDS[name])
    folder = os.path.join(root, name)
    os.mkdir(folder)
    make_files(folder, flat_names(rng, FLAT_SIZES[name]), rng)
    return FLAT_SIZES[name]


def make_tree(root, name):
    """Folders of two to four subfolders each, down to depth 6, then files
    spread over them unevenly (none to a few hundred in a folder) so that
    folders and files make TREE_ENTRIES entries."""
    rng = random.Random(SEEDS[name])
    top = os.path.join(root, name)
    os.mkdir(top)
    folders = [top]

    def branch(folder, depth):
        if depth == TREE_DEPTH:
            return
        for serial in range(rng.choice([2, 3, 3, 4])):
            child_name = (f"SUB{serial}" if rng.random() < 0.5
                          else f"Folder number {serial} of level {depth}")
            child = os.path.join(folder, child_name)
            os.mkdir(child)
            folders.append(child)
            branch(child, depth + 1)

    branch(top, 0)
    files = TREE_ENTRIES - (len(folders) - 1)
    weights = [rng.random() ** 2 for _ in folders]
    scale = files / sum(weights)
    counts = [int(weight * scale) for weight in weights]
    counts[0] += files - sum(counts)
    for folder, count in zip(folders, counts):
        make_files(folder, flat_names(rng, count), rng)
    for folder in reversed(folders):
        moment = rng.randrange(EARLIEST, LATEST)
        os.utime(folder, (moment, moment))
    return TREE_ENTRIES


def make_one(root, name):
    return name, (make_tree if name == "tree" else make_flat)(root, name)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_fixtures.py EMPTY-FOLDER")
    root = sys.argv[1]
    os.makedirs(root, exist_ok=True)
    if os.listdir(root):
        sys.exit(f"{root} is not empty")
    manifest = {"format": FORMAT, "entries": {}}
    # The largest first, so that it is never left to run alone at the end.
    names = sorted(SEEDS, key=lambda name: -FLAT_SIZES.get(name, TREE_ENTRIES))
    with ProcessPoolExecutor(len(names)) as pool:
        for name, count in pool.map(make_one, [root] * len(names), names):
            manifest["entries"][name] = count
    os.mkdir(os.path.join(root, "empty"))
    manifest["entries"]["empty"] = 0
    with open(os.path.join(root, "manifest.json"), "w") as out:
        json.dump(manifest, out, indent=1)
    print(" ".join(f"{name}={count:,}" for name, count in manifest["entries"].items()))


if __name__ == "__main__":
    main()

"""CD images made with genisoimage from host trees, their raw forms and cue
sheets written by the test, and records patched in place where a test
needs bytes that no tool writes (code-page names, damage). The host
program reads them as drives, DOSBox mounts them with imgmount -t iso.

    tree = make_tree(folder, TREE)
    image = CdImage.make(path, tree, "GAME", hidden=["HIDDEN.DAT"])
    image.write_raw(bin_path, mode=1); write_cue(cue_path, "game.bin", 1)
    image.patch_record("README.TXT;1", flags=1)
"""
import calendar
import os
import shutil
import struct
import subprocess

SECTOR = 2048
RAW_SECTOR = 2352
# Where the primary volume descriptor lies, and its fields.
DESCRIPTOR_SECTOR = 16
VOLUME_SPACE = 80
ROOT_RECORD = 156
# A directory record's fields.
RECORD_LENGTH = 0
ATTRIBUTE_RECORD = 1
EXTENT = 2
DATA_LENGTH = 10
RECORDED = 18
FLAGS = 25
NAME_LENGTH = 32
NAME = 33
GENISOIMAGE = shutil.which("genisoimage") or "/usr/bin/genisoimage"
SYNC = b"\x00" + b"\xff" * 10 + b"\x00"
# The sectors before a disc's first track: its addresses count from 150.
LEAD_IN = 150
# Names that level 1 forbids, written as they stand (lower case, long,
# many dots, no version), for the maker that maps none of them.
RELAXED = ["-iso-level", "3", "-l", "-allow-lowercase", "-allow-multidot", "-relaxed-filenames", "-d", "-N",
           "-no-iso-translate"]


def moment(year, month, day, hour=0, minute=0, second=0):
    return calendar.timegm((year, month, day, hour, minute, second, 0, 0, 0))


def make_tree(root, tree, when=(1993, 1, 1, 0, 0, 0)):
    """Files (name: (size, moment)) and folders (name: (dict, moment)) under
    root, which is dated when; the moments in UTC, folders dated after
    what they hold."""
    os.makedirs(root, exist_ok=True)
    for name, (content, moment_of) in tree.items():
        path = os.path.join(root, name)
        if isinstance(content, dict):
            make_tree(path, content, moment_of)
        else:
            with open(path, "wb") as file:
                file.write(b"x" * content)
            os.utime(path, (moment(*moment_of), moment(*moment_of)))
    os.utime(root, (moment(*when), moment(*when)))
    return root


def both_endian32(value):
    return struct.pack("<I", value) + struct.pack(">I", value)


class CdImage:
    def __init__(self, path):
        self.path = path

    @classmethod
    def make(cls, path, tree, label, hidden=(), options=(), zone="UTC"):
        """An image of the tree, its records dated in the time zone's wall
        time (the zone's offset recorded beside them); hidden names the
        entries given the existence flag."""
        command = [GENISOIMAGE, "-quiet", "-V", label, "-o", path]
        for name in hidden:
            command += ["-hidden", name]
        command += list(options) + [tree]
        subprocess.run(command, check=True, env=dict(os.environ, TZ=zone), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        return cls(path)

    def read(self):
        with open(self.path, "rb") as file:
            return file.read()

    def write_at(self, offset, data):
        with open(self.path, "r+b") as file:
            file.seek(offset)
            file.write(data)

    def record(self, identifier):
        """The offset of the one directory record of this identifier (bytes
        or text, its version included where it has one)."""
        if isinstance(identifier, str):
            identifier = identifier.encode("ascii")
        image = self.read()
        found = []
        at = image.find(identifier)
        while at >= 0:
            start = at - NAME
            if start >= 0 and image[start + NAME_LENGTH] == len(identifier) and image[start] >= NAME + len(identifier):
                found.append(start)
            at = image.find(identifier, at + 1)
        assert len(found) == 1, (identifier, found)
        return found[0]

    def patch_record(self, identifier, flags=None, extent=None, length=None, attribute_record=None,
                     record_length=None, recorded=None):
        at = self.record(identifier)
        if flags is not None:
            self.write_at(at + FLAGS, bytes([flags]))
        if extent is not None:
            self.write_at(at + EXTENT, both_endian32(extent))
        if length is not None:
            self.write_at(at + DATA_LENGTH, both_endian32(length))
        if attribute_record is not None:
            self.write_at(at + ATTRIBUTE_RECORD, bytes([attribute_record]))
        if record_length is not None:
            self.write_at(at + RECORD_LENGTH, bytes([record_length]))
        if recorded is not None:
            self.write_at(at + RECORDED, bytes(recorded))

    def rename(self, identifier, new):
        """Other bytes of the same length as a record's identifier."""
        assert len(new) == len(identifier)
        self.write_at(self.record(identifier) + NAME, new)

    def extent_of(self, identifier):
        at = self.record(identifier)
        return struct.unpack_from("<I", self.read(), at + EXTENT)[0]

    def root_extent(self):
        image = self.read()
        return struct.unpack_from("<I", image, DESCRIPTOR_SECTOR * SECTOR + ROOT_RECORD + EXTENT)[0]

    def write_raw(self, path, mode, pregap=0):
        """The image in raw sectors of mode 1 or mode 2 form 1 (sync,
        address, mode, a mode 2 subheader, the data, zeros where the error
        codes go), after pregap sectors of zeros."""
        with open(path, "wb") as out:
            out.write(bytes(RAW_SECTOR * pregap))
            image = self.read()
            for number in range(len(image) // SECTOR):
                address = number + LEAD_IN + pregap
                minutes, rest = divmod(address, 75 * 60)
                seconds, frames = divmod(rest, 75)
                head = SYNC + bytes(int("%d" % n, 16) for n in (minutes, seconds, frames)) + bytes([mode])
                if mode == 2:
                    head += b"\x00\x00\x08\x00" * 2
                sector = head + image[number * SECTOR:(number + 1) * SECTOR]
                out.write(sector.ljust(RAW_SECTOR, b"\x00"))


def write_cue(path, bin_name, mode, pregap=0, audio=None):
    """A cue sheet whose first track, the data track, is bin_name's in raw
    sectors of the mode (its data after pregap sectors of pause); audio
    names a second file, an audio track after it."""
    index = "" if pregap == 0 else "    INDEX 00 00:00:00\n"
    minutes, rest = divmod(pregap, 75 * 60)
    lines = ['FILE "%s" BINARY\n' % bin_name, "  TRACK 01 MODE%d/2352\n" % mode, index,
             "    INDEX 01 %02d:%02d:%02d\n" % (minutes, rest // 75, rest % 75)]
    if audio:
        lines += ['FILE "%s" BINARY\n' % audio, "  TRACK 02 AUDIO\n", "    INDEX 01 00:00:00\n"]
    with open(path, "w", newline="\r\n") as file:
        file.write("".join(lines))


# ---- The CD images of the tests --------------------------------------------

# A tree with subfolders, a hidden file and a hidden folder, names that
# level 1 forbids (long, lower case, many dots, none), dates from before
# DOS's first year to after its last, and two placeholders for code-page
# names.
TREE = {
    "README.TXT": (1234, (1994, 3, 7, 14, 5, 6)),
    "HIDDEN.DAT": (10, (1994, 3, 8, 0, 0, 0)),
    "NOEXT": (5, (1995, 5, 5, 5, 5, 4)),
    "A long file name.text": (50, (1996, 6, 6, 6, 6, 6)),
    "lower.txt": (3, (1997, 7, 7, 7, 7, 7)),
    "two.dots.tar.gz": (4, (1998, 8, 8, 8, 8, 8)),
    "LONGNAME12.TXT": (6, (1999, 9, 9, 9, 9, 9)),
    "MIXEDcase.Txt": (7, (2000, 1, 1, 0, 0, 0)),
    "ABCDEFGHIJKLMNOP": (8, (2001, 2, 2, 2, 2, 2)),
    "x.longext": (9, (2002, 3, 3, 3, 3, 3)),
    "JP01.TXT": (11, (2003, 4, 4, 4, 4, 4)),
    "JP02.TXT": (12, (2003, 4, 4, 4, 4, 4)),
    "SETUP.EXE": (70000, (1993, 12, 24, 0, 7, 0)),
    "OLD.TXT": (1, (1975, 1, 1, 0, 0, 0)),
    "FUTURE.TXT": (1, (2050, 6, 1, 12, 0, 0)),
    "SUB": ({
        "BIG.BIN": (100000, (1990, 1, 2, 3, 4, 5)),
        "DEEP": ({"IN.C": (513, (1990, 4, 4, 4, 4, 4))}, (1990, 3, 3, 3, 3, 3)),
        "lowerdir": ({"x.h": (1, (1991, 1, 1, 1, 1, 1))}, (1991, 1, 1, 1, 1, 2)),
    }, (1990, 1, 1, 1, 1, 0)),
    "SECRET": ({"INSIDE.TXT": (2, (1991, 1, 2, 0, 0, 0))}, (1991, 1, 1, 0, 0, 0)),
}
# The placeholders' code-page names on the image that keeps names as
# written: two kanji, and a katakana whose second byte is a lower-case
# letter's (0x63).
CODE_PAGE_NAMES = {b"JP01.TXT": "日本.TXT".encode("cp932"), b"JP02.TXT": b"\x83\x63JP.TXT"}


class Images:
    """The CD images of the tests in a folder, each with the setting that
    maps it (the file, or its cue sheet): plain.iso (level 1, made in UTC),
    relaxed.iso (names as written, with code-page names), tokyo.iso (made
    in Tokyo's time zone, with Joliet and Rock Ridge records besides),
    mode1.cue (plain.iso in raw sectors of mode 1), mode2.cue (of mode 2
    form 1, an audio track after it) and raw.bin (raw sectors of mode 1
    without a sheet)."""

    def __init__(self, folder):
        self.folder = folder
        tree = make_tree(os.path.join(folder, "tree"), TREE)
        self.plain = CdImage.make(self.path("plain.iso"), tree, "GAMEDISC", hidden=["HIDDEN.DAT", "SECRET"])
        relaxed = CdImage.make(self.path("relaxed.iso"), tree, "my long volume id", hidden=["HIDDEN.DAT"],
                               options=RELAXED)
        for placeholder, name in CODE_PAGE_NAMES.items():
            relaxed.rename(placeholder, name)
        CdImage.make(self.path("tokyo.iso"), tree, "TOKYO", options=["-J", "-R"], zone="Asia/Tokyo")
        self.plain.write_raw(self.path("mode1.bin"), 1)
        write_cue(self.path("mode1.cue"), "mode1.bin", 1)
        self.plain.write_raw(self.path("mode2.bin"), 2)
        with open(self.path("music.bin"), "wb") as music:
            music.write(bytes(RAW_SECTOR * 75))
        write_cue(self.path("mode2.cue"), "mode2.bin", 2, audio="music.bin")
        self.plain.write_raw(self.path("raw.bin"), 1)
        self.settings = {name: self.path(name)
                         for name in ("plain.iso", "relaxed.iso", "tokyo.iso", "mode1.cue", "mode2.cue", "raw.bin")}

    def path(self, name):
        return os.path.join(self.folder, name)


# Where DOSBox's CD drive shows a name otherwise than DOS's CD-ROM
# extensions, on these images (relaxed.iso's, which keeps names as they
# were written): the host program's name, and DOSBox's. DOSBox garbles the
# extension of a name whose first dot is its 10th or 11th character, and
# upper-cases the second byte of a double-byte character as if it were a
# letter.
DOSBOX_NAMES = {"relaxed.iso": {b"mixedcas.txt": b"mixedcas.xtt", b"\x83\x63jp.txt": b"\x83\x43jp.txt"}}

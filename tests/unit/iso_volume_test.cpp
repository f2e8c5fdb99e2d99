// The CD image reader: its sectors in each layout, the volume descriptor,
// folders as DOS shows them (names, attributes, dates, "." and ".."), and
// damaged images, written byte by byte in a temporary folder; and one
// image of a tree made by genisoimage.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/image_drive/iso_volume.h"
#include "tests/unit/cd_images.h"

namespace fs = std::filesystem;
using cd_images::Parent;
using cd_images::Record;
using cd_images::Self;
using cd_images::Writer;
using host_drive::FolderEntry;
using host_drive::FolderPlace;
using host_drive::IsoVolume;

namespace {

// The listing of a folder: "NAME attribute size date time" an entry.
std::string Listed(const std::vector<FolderEntry>& entries)
{
    std::string text;
    char line[80];
    for (const FolderEntry& entry : entries) {
        snprintf(line, sizeof line, "%s %02x %u %04x %04x\n", entry.name, entry.attribute, entry.size, entry.date,
                 entry.time);
        text += line;
    }
    return text;
}

std::string Names(const std::vector<FolderEntry>& entries)
{
    std::string names;
    for (const FolderEntry& entry : entries)
        names += std::string(entry.name) + " ";
    return names;
}

class CdImage : public ::testing::Test {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/dirlist-cd-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }

    void TearDown() override
    {
        for (int descriptor : opened)
            close(descriptor);
        fs::remove_all(root);
    }

    // A new file of these bytes, open for reading.
    int Open(const std::string& bytes)
    {
        std::string path = (root / ("image" + std::to_string(opened.size()))).string();
        std::ofstream(path, std::ios::binary) << bytes;
        int descriptor = open(path.c_str(), O_RDONLY);
        opened.push_back(descriptor);
        return descriptor;
    }

    // The volume of a cooked image; false when it has none.
    bool Volume(const std::string& bytes, IsoVolume* volume)
    {
        host_drive::CdImage image;
        return host_drive::OpenCdImage(Open(bytes), host_drive::CookedSectors, &image)
               && host_drive::OpenIsoVolume(image, volume);
    }

    static std::vector<FolderEntry> Read(const IsoVolume& volume, FolderPlace place)
    {
        std::vector<FolderEntry> entries;
        host_drive::ReadIsoFolder(volume, place, &entries);
        return entries;
    }

    // The records of the folder an entry stands for.
    static std::vector<FolderEntry> Folder(const IsoVolume& volume, const FolderEntry& entry)
    {
        return Read(volume, {false, entry.start, entry.size});
    }

    // The root's records, past the volume label that comes first when
    // the volume has one.
    static std::vector<FolderEntry> Root(const IsoVolume& volume)
    {
        std::vector<FolderEntry> entries = Read(volume, volume.root);
        if (!entries.empty() && entries[0].attribute == AttributeVolumeLabel)
            entries.erase(entries.begin());
        return entries;
    }

    // Root at 18 with a file and a folder SUB at 19 holding one file.
    static Writer Small()
    {
        Writer cd(24);
        cd.Descriptors(18);
        cd.Folder(18, {Self(18), Parent(18), {"README.TXT;1", 0, 20, 1234}, {"SUB", 2, 19, 2048}});
        cd.Folder(19, {Self(19), Parent(18), {"INNER.C;1", 0, 21, 5}});
        return cd;
    }

    fs::path root;
    std::vector<int> opened;
};

TEST_F(CdImage, TheRootHasNoDotEntriesAndSubfoldersHaveThem)
{
    IsoVolume volume;
    ASSERT_TRUE(Volume(Small().image, &volume));
    EXPECT_EQ(volume.blockSize, 2048u);
    EXPECT_EQ(volume.volumeBytes, 24u * 2048);
    EXPECT_STREQ(volume.label, "TESTCD");
    std::vector<FolderEntry> root = Root(volume);
    EXPECT_EQ(Listed(root), "README.TXT 20 1234 1c67 70a3\n"
                            "SUB 10 2048 1c67 70a3\n");
    EXPECT_EQ(root[1].start, 19u);
    EXPECT_EQ(root[1].size, 2048u);
    EXPECT_EQ(Names(Folder(volume, root[1])), ". .. INNER.C ");
}

TEST_F(CdImage, AttributesAsDosShowsThem)
{
    // The existence flag is hidden; the directory flag makes a folder even
    // of a file's record; associated, record, protection and multi-extent
    // change nothing.
    const struct {
        uint8_t flags;
        uint8_t attribute;
    } cases[] = {
        {0x00, 0x20}, {0x01, 0x22}, {0x02, 0x10}, {0x03, 0x12}, {0x04, 0x20},
        {0x08, 0x20}, {0x10, 0x20}, {0x80, 0x20}, {0x05, 0x22}, {0xFF, 0x12},
    };
    for (const auto& c : cases) {
        Writer cd(20);
        cd.Descriptors(18);
        cd.Folder(18, {Self(18), Parent(18), {"F", c.flags, 19, 2}});
        IsoVolume volume;
        ASSERT_TRUE(Volume(cd.image, &volume));
        std::vector<FolderEntry> root = Root(volume);
        ASSERT_EQ(root.size(), 1u);
        EXPECT_EQ(root[0].attribute, c.attribute) << int(c.flags);
    }
}

TEST(IsoDosName, AsDosShowsThem)
{
    const struct {
        std::string identifier;
        bool isFolder;
        const char* name;  // null: not shown
    } cases[] = {
        {"README.TXT;1", false, "README.TXT"},
        {"NOEXT.;1", false, "NOEXT"},
        {"NOEXT", false, "NOEXT"},
        {"TRAIL.", false, "TRAIL"},
        {"XYZ.;", false, "XYZ"},
        {"END.;1", false, "END"},
        {"lower.txt", false, "LOWER.TXT"},
        {"lowerdir", true, "LOWERDIR"},
        {"a;b.txt", false, "A"},
        {"ABCDEFGH.I;2X", false, "ABCDEFGH.I"},
        {"F14.TXT;1", true, "F14.TXT;1"},  // a folder's name has no version
        {"LONGNAME12.TXT", false, "LONGNAME.TXT"},
        {"MIXEDCASE.TXT", false, "MIXEDCAS.TXT"},
        {"ABCDEFGHI.JKL", false, "ABCDEFGH.JKL"},
        {"ABCDEFGHIJ.K.L", false, "ABCDEFGH.K.L"},
        {"ABCDEFGHIJKLMN.O.P", false, "ABCDEFGH.O.P"},
        {"ZZZZZZZZZZZZZZZZZZZZZZZZZZZ.TXT", false, "ZZZZZZZZ.TXT"},
        {"ABCDEFGH.IJKL", false, "ABCDEFGH.IJK"},
        {"ABCDEFGHIJKLMNOP", false, "ABCDEFGHIJKL"},
        {"AB.CDEFGHIJKLMNOP", false, "AB.CDEFGHIJK"},
        {"long folder name", true, "LONG FOLDER "},
        {"TWO.DOTS.TXT", false, "TWO.DOTS.TXT"},
        {"X.LONGEXT", false, "X.LONGEXT"},
        {"A.B.C.D.E.F.G", false, "A.B.C.D.E.F"},  // the cut leaves a dot last
        {"ABCDEFGHIJ.;1", false, "ABCDEFGHIJ"},  // the last dot goes first
        {"ABCDEFGHIJKLMNO.;1", false, "ABCDEFGHIJKL"},
        {".DOTFIRST", false, nullptr},
        {"..X", false, nullptr},
        {".A.B", true, nullptr},
        {";1", false, nullptr},
        {".", false, nullptr},
        {"\x83\x61x.TXT", false, "\x83\x61X.TXT"},  // a trail byte stays as it is
        {"\x95\x5cx.txt", false, "\x95\x5cX.TXT"},
        {std::string("AB\0CD", 5), false, "AB"},
    };
    for (const auto& c : cases) {
        char name[13] = "unchanged";
        bool shown = host_drive::IsoDosName(reinterpret_cast<const uint8_t*>(c.identifier.data()), c.identifier.size(),
                                            c.isFolder, name);
        EXPECT_EQ(shown, c.name != nullptr) << c.identifier;
        if (shown && c.name != nullptr) {
            EXPECT_STREQ(name, c.name) << c.identifier;
        }
    }
    char name[13];
    const uint8_t self[] = {0}, parent[] = {1};
    ASSERT_TRUE(host_drive::IsoDosName(self, 1, true, name));
    EXPECT_STREQ(name, ".");
    ASSERT_TRUE(host_drive::IsoDosName(parent, 1, true, name));
    EXPECT_STREQ(name, "..");
}

TEST(IsoDosDate, EachFieldMaskedToItsWidth)
{
    // Years since 1900, month, day, hour, minute, second, time zone; the
    // zone is never applied.
    const struct {
        std::array<uint8_t, 7> recorded;
        uint16_t date, time;
    } cases[] = {
        {{94, 3, 7, 14, 5, 6, 0}, 0x1c67, 0x70a3},
        {{94, 3, 7, 14, 5, 7, 0x80}, 0x1c67, 0x70a3},
        {{94, 3, 7, 23, 5, 6, 36}, 0x1c67, 0xb8a3},
        {{79, 12, 31, 23, 0, 0, 0}, 0xff9f, 0xb800},  // 1979 wraps to 2107
        {{70, 1, 1, 0, 0, 0, 0}, 0xec21, 0x0000},
        {{0, 0, 0, 0, 0, 0, 0}, 0x6000, 0x0000},
        {{255, 12, 31, 23, 59, 59, 0}, 0x5f9f, 0xbf7d},
        {{94, 13, 32, 24, 60, 61, 0}, 0x1da0, 0xc79e},
        {{94, 200, 200, 200, 200, 200, 0}, 0x1d08, 0x4104},
        {{207, 12, 31, 23, 59, 59, 0}, 0xff9f, 0xbf7d},
        {{208, 1, 1, 0, 0, 0, 0}, 0x0021, 0x0000},
        {{94, 0, 0, 0, 0, 0, 0}, 0x1c00, 0x0000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host_drive::IsoDosDate(c.recorded.data()), c.date) << int(c.recorded[0]);
        EXPECT_EQ(host_drive::IsoDosTime(c.recorded.data()), c.time) << int(c.recorded[0]);
    }
}

TEST_F(CdImage, TheLabelAsDosShowsIt)
{
    const struct {
        const char* identifier;
        const char* label;
    } cases[] = {
        {"SHORT", "SHORT"},
        {"ABCDEFGHIJK", "ABCDEFGH.IJK"},
        {"ABCDEFGHI", "ABCDEFGH.I"},
        {"ABCDEFGH  X", "ABCDEFGH.  X"},
        {"ABCDEFGH    XYZ", "ABCDEFGH.   "},
        {"ABCDEFGHIJ XYZ", "ABCDEFGH.IJ "},
        {"my long volume id", "my long .vol"},
        {"A.B", "A.B"},
        {" LEAD", " LEAD"},
        {"AB  CD", "AB  CD"},
        {"ABCDEFG.", "ABCDEFG"},
        {"", ""},
    };
    for (const auto& c : cases) {
        Writer cd(20);
        cd.Descriptors(18, 2048, c.identifier);
        IsoVolume volume;
        ASSERT_TRUE(Volume(cd.image, &volume)) << c.identifier;
        EXPECT_STREQ(volume.label, c.label) << c.identifier;
        // The root begins with it, for a search of the label alone; a
        // blank identifier is no label.
        std::vector<FolderEntry> root = Read(volume, volume.root);
        if (c.label[0] == 0) {
            EXPECT_TRUE(root.empty()) << c.identifier;
            continue;
        }
        ASSERT_EQ(root.size(), 1u) << c.identifier;
        EXPECT_EQ(Listed(root), std::string(c.label) + " 08 0 0000 0000\n") << c.identifier;
    }
}

TEST_F(CdImage, WhichImagesHoldAVolume)
{
    std::string good = Small().image;
    auto patched = [&good](size_t at, const std::string& bytes) {
        std::string image = good;
        image.replace(at, bytes.size(), bytes);
        return image;
    };
    const size_t Pvd = 16 * 2048;
    // A boot record and a supplementary descriptor may come first.
    std::string later = good;
    later.replace(18 * 2048, 2048, good.substr(Pvd, 2048));
    later.replace(17 * 2048, 2048, std::string("\x02" "CD001\x01", 7) + std::string(2041, '\0'));
    later.replace(Pvd, 2048, std::string("\x00" "CD001\x01", 7) + std::string(2041, '\0'));
    later.replace(19 * 2048, 7, std::string("\xFF" "CD001\x01", 7));
    const struct {
        std::string image;
        bool holds;
    } cases[] = {
        {good, true},
        {later, true},
        {good.substr(0, 17 * 2048), true},  // no terminator: the image ends
        {good.substr(0, 17 * 2048 - 1), false},
        {good.substr(0, 16 * 2048), false},
        {"", false},
        {patched(Pvd + 1, "CD002"), false},
        {patched(Pvd, "\xFF"), false},  // the terminator first
        {patched(Pvd + 6, "\x02"), false},  // a version of no primary descriptor
        {patched(Pvd + 128, std::string("\x00\x01", 2)), false},  // 256-byte blocks
        {patched(Pvd + 128, std::string("\x00\x10", 2)), false},  // 4,096
        {patched(Pvd + 128, std::string("\x00\x06", 2)), false},  // 1,536
        {patched(Pvd + 128, std::string("\x00\x00", 2)), false},
        {patched(Pvd + 128, std::string("\x00\x02", 2)), true},   // 512
        {patched(Pvd + 80, std::string(4, '\0')), false},  // no volume space
        {patched(Pvd + 156, std::string("\x21", 1)), false},  // a root record of 33 bytes
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        IsoVolume volume;
        EXPECT_EQ(Volume(cases[i].image, &volume), cases[i].holds) << i;
    }
}

TEST_F(CdImage, SmallerBlocks)
{
    // Blocks of 512 bytes: the root at block 72 (sector 18), SUB at block
    // 77, a quarter into sector 19, its records never across sector 19's end.
    Writer cd(24);
    cd.Descriptors(72, 2048, "SMALL", 512);
    cd.Folder(18, {Self(72), Parent(72), {"SUB", 2, 77, 1024}});
    cd.Put(19 * 2048 + 512, cd_images::RecordBytes(Self(77, 1024)) + cd_images::RecordBytes(Parent(72))
                                 + cd_images::RecordBytes({"IN.TXT;1", 0, 90, 3}));
    IsoVolume volume;
    ASSERT_TRUE(Volume(cd.image, &volume));
    EXPECT_EQ(volume.blockSize, 512u);
    std::vector<FolderEntry> root = Root(volume);
    ASSERT_EQ(Names(root), "SUB ");
    EXPECT_EQ(Names(Folder(volume, root[0])), ". .. IN.TXT ");
}

// The names of a root of two sectors: "." and "..", then the first
// sector's records, then the second's.
std::string TwoSectorRoot(CdImage* test, const std::vector<Record>& first, const std::vector<Record>& second,
                          uint32_t rootLength = 2 * 2048, uint32_t volumeBlocks = 0, size_t imageBytes = 24 * 2048)
{
    Writer cd(24);
    cd.Descriptors(18, rootLength, "DAMAGE", 2048, volumeBlocks);
    std::vector<Record> records = {Self(18, rootLength), Parent(18, rootLength)};
    records.insert(records.end(), first.begin(), first.end());
    cd.Folder(18, records);
    cd.Folder(19, second);
    cd.image.resize(imageBytes);
    IsoVolume volume;
    if (!test->Volume(cd.image, &volume))
        return "no volume";
    return Names(test->Root(volume));
}

// A file's record, of the length its name needs unless one is given.
Record File(const char* name, size_t recordLength = 0)
{
    Record record = {name, 0, 30, 1};
    record.recordLength = recordLength;
    return record;
}

TEST_F(CdImage, DamageEndsWhatItTouches)
{
    const std::vector<Record> two = {File("A;1"), File("B;1")};
    // Records of 36 bytes: "." and ".." and 54 of them leave 36 bytes of
    // the sector.
    std::vector<Record> full(54, File("F;1"));
    std::string fullNames;
    for (size_t i = 0; i < full.size(); ++i)
        fullNames += "F ";
    std::vector<Record> overrun = full;
    overrun.push_back(File("B;1", 40));

    EXPECT_EQ(TwoSectorRoot(this, two, {File("C;1")}), "A B C ");
    // A length of 0 pads the rest of a sector; a length is followed even
    // when it jumps over records.
    EXPECT_EQ(TwoSectorRoot(this, {File("A;1", 72), File("B;1"), File("X;1")}, {}), "A X ");
    // A record too short for its fields, or for its name, or without a
    // name, or longer than what is left of its sector, ends the sector.
    EXPECT_EQ(TwoSectorRoot(this, {File("A;1"), File("B;1", 20), File("X;1")}, {File("C;1")}), "A C ");
    EXPECT_EQ(TwoSectorRoot(this, {File("A;1"), File("B;1", 34), File("X;1")}, {File("C;1")}), "A C ");
    EXPECT_EQ(TwoSectorRoot(this, {File("A;1"), File("", 34), File("X;1")}, {File("C;1")}), "A C ");
    EXPECT_EQ(TwoSectorRoot(this, full, {File("C;1")}), fullNames + "C ");
    EXPECT_EQ(TwoSectorRoot(this, overrun, {File("C;1")}), fullNames + "C ");
    // The folder ends at its length, at the end of the volume, where the
    // image ends, and where another folder's records begin.
    EXPECT_EQ(TwoSectorRoot(this, two, {File("C;1")}, 2048), "A B ");
    EXPECT_EQ(TwoSectorRoot(this, two, {File("C;1")}, 0xFFFFFFFF, 19), "A B ");
    EXPECT_EQ(TwoSectorRoot(this, two, {File("C;1")}, 0xFFFFFFFF, 0, 19 * 2048 + 1000), "A B ");
    EXPECT_EQ(TwoSectorRoot(this, two, {Self(19), File("C;1")}), "A B ");
    EXPECT_EQ(TwoSectorRoot(this, two, {Parent(18), File("C;1")}), "A B C ");
}

TEST_F(CdImage, ExtentsOffTheImageAndLoops)
{
    Writer cd(24);
    cd.Descriptors(18);
    cd.Folder(18, {Self(18), Parent(18), {"OFF", 2, 1000000, 2048}, {"LAST", 2, 0xFFFFFFFF, 0xFFFFFFFF},
                   {"LOOP", 2, 18, 2048}, {"HUGE", 2, 19, 0xFFFFF800}, {"XAR", 2, 19, 2048}});
    cd.Folder(19, {Self(19), Parent(18), {"IN;1", 0, 30, 1}});
    cd.Folder(20, {Self(20), Parent(18), {"OTHER;1", 0, 30, 1}});
    cd.Folder(21, {Self(21), Parent(18), {"BEYOND;1", 0, 30, 1}});
    // XAR's record says one block of extended attributes opens its
    // extent: its records are in sector 20.
    std::string image = cd.image;
    IsoVolume volume;
    ASSERT_TRUE(Volume(image, &volume));
    std::vector<FolderEntry> root = Root(volume);
    ASSERT_EQ(Names(root), "OFF LAST LOOP HUGE XAR ");
    EXPECT_EQ(Names(Folder(volume, root[0])), "");
    EXPECT_EQ(Names(Folder(volume, root[1])), "");
    // A folder that is the root again shows the root's records, its own
    // "." and ".." among them, as a folder that leads back up does.
    EXPECT_EQ(Names(Folder(volume, root[2])), ". .. OFF LAST LOOP HUGE XAR ");
    // A length that runs on over other folders ends where the next begins.
    EXPECT_EQ(Names(Folder(volume, root[3])), ". .. IN ");

    std::string withAttributes = image;
    withAttributes[withAttributes.find("XAR") - 33 + 1] = 1;
    ASSERT_TRUE(Volume(withAttributes, &volume));
    root = Root(volume);
    ASSERT_EQ(root.size(), 5u);
    EXPECT_EQ(root[4].start, 20u);
    EXPECT_EQ(Names(Folder(volume, root[4])), ". .. OTHER ");
}

TEST_F(CdImage, AFolderGivesAtMostTheMostEntries)
{
    // 66,000 records of 34 bytes, 60 a sector.
    const uint32_t Records = 66000, PerSector = 60;
    const uint32_t Sectors = (Records + 2 + PerSector - 1) / PerSector;
    Writer cd(19 + Sectors);
    cd.Descriptors(18, Sectors * 2048);
    std::vector<Record> records = {Self(18, Sectors * 2048), Parent(18, Sectors * 2048)};
    for (uint32_t i = 0; i < Records; ++i)
        records.push_back({std::string(1, static_cast<char>('A' + i % 26)), 0, 30, i});
    cd.Folder(18, records);
    IsoVolume volume;
    ASSERT_TRUE(Volume(cd.image, &volume));
    // The label is one of them.
    std::vector<FolderEntry> root = Read(volume, volume.root);
    EXPECT_EQ(root.size(), size_t{host_drive::MostIsoFolderEntries});
    EXPECT_EQ(root.front().attribute, AttributeVolumeLabel);
    EXPECT_EQ(root.back().size, host_drive::MostIsoFolderEntries - 2);
}

TEST_F(CdImage, RawSectorsInEachMode)
{
    std::string cooked = Small().image;
    const struct {
        std::string image;
        bool found;
        host_drive::SectorLayout layout;
    } cases[] = {
        {cooked, true, host_drive::CookedSectors},
        {cd_images::Raw(cooked, 1), true, host_drive::RawMode1Sectors},
        {cd_images::Raw(cooked, 2), true, host_drive::RawMode2Sectors},
        {cd_images::Raw(cooked, 3), false, {}},  // no mode of data
        {cd_images::Raw(cooked, 1).substr(0, 16 * 2352 + 2000), false, {}},
        {cd_images::Raw(cooked, 1).substr(0, 16 * 2352 + 2100), false, {}},  // the data, not the whole sector
        {std::string(40 * 2352, '\0'), false, {}},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        host_drive::SectorLayout layout = {};
        int descriptor = Open(cases[i].image);
        ASSERT_EQ(host_drive::FindSectorLayout(descriptor, &layout), cases[i].found) << i;
        if (!cases[i].found)
            continue;
        EXPECT_EQ(layout.sectorSize, cases[i].layout.sectorSize) << i;
        EXPECT_EQ(layout.dataOffset, cases[i].layout.dataOffset) << i;
        host_drive::CdImage image;
        IsoVolume volume;
        ASSERT_TRUE(host_drive::OpenCdImage(descriptor, layout, &image));
        EXPECT_EQ(image.sectorCount, 24u) << i;
        ASSERT_TRUE(host_drive::OpenIsoVolume(image, &volume)) << i;
        EXPECT_EQ(Listed(Root(volume)), "README.TXT 20 1234 1c67 70a3\nSUB 10 2048 1c67 70a3\n") << i;
    }
    // A raw image read as cooked sectors holds no volume.
    host_drive::CdImage image;
    IsoVolume volume;
    ASSERT_TRUE(host_drive::OpenCdImage(Open(cd_images::Raw(cooked, 1)), host_drive::CookedSectors, &image));
    EXPECT_FALSE(host_drive::OpenIsoVolume(image, &volume));
}

TEST_F(CdImage, ATreeThatGenisoimageMakes)
{
    // Made in Tokyo's time zone: the records give Tokyo's wall time, and
    // that is what is shown. Names that level 1 forbids are mapped by the
    // maker; the hidden file has the existence flag.
    fs::path tree = root / "tree";
    fs::create_directories(tree / "SUB" / "DEEP");
    for (const char* name : {"README.TXT", "HIDDEN.DAT", "NOEXT", "A long file name.text", "lower.txt", "SUB/BIG.BIN",
                             "SUB/DEEP/IN.C"})
        std::ofstream(tree / name) << "hello";
    std::string touch = "TZ=UTC touch -d '1994-03-07 14:05:06' " + (tree / "README.TXT").string() + " "
                        + (tree / "SUB").string() + " " + (tree / "NOEXT").string();
    ASSERT_EQ(std::system(touch.c_str()), 0);
    std::string image = (root / "tree.iso").string();
    std::string make = "TZ=Asia/Tokyo genisoimage -quiet -V TREE -hidden HIDDEN.DAT -o " + image + " " + tree.string()
                       + " 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << "genisoimage (Debian's package) makes the image";
    int descriptor = open(image.c_str(), O_RDONLY);
    opened.push_back(descriptor);
    host_drive::SectorLayout layout;
    host_drive::CdImage cd;
    IsoVolume volume;
    ASSERT_TRUE(host_drive::FindSectorLayout(descriptor, &layout));
    ASSERT_TRUE(host_drive::OpenCdImage(descriptor, layout, &cd));
    ASSERT_TRUE(host_drive::OpenIsoVolume(cd, &volume));
    EXPECT_STREQ(volume.label, "TREE");
    std::vector<FolderEntry> entries = Root(volume);
    EXPECT_EQ(Names(entries), "A_LONG_F.TEX HIDDEN.DAT LOWER.TXT NOEXT README.TXT SUB ");
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[1].attribute, 0x22);
    EXPECT_EQ(entries[4].attribute, 0x20);
    EXPECT_EQ(entries[4].size, 5u);
    EXPECT_EQ(entries[4].date, 0x1c67);  // 1994-03-07
    EXPECT_EQ(entries[4].time, 0xb8a3);  // 23:05:06 in Tokyo
    EXPECT_EQ(entries[5].attribute, 0x10);
    std::vector<FolderEntry> sub = Folder(volume, entries[5]);
    ASSERT_EQ(Names(sub), ". .. BIG.BIN DEEP ");
    EXPECT_EQ(sub[0].time, 0xb8a3);  // "." has the folder's own date
    EXPECT_EQ(Names(Folder(volume, sub[3])), ". .. IN.C ");
}

}  // namespace

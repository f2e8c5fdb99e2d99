// Cue sheets: which texts name a data track and where its sectors lie,
// and a sheet and its raw image written side by side.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/image_drive/cue_sheet.h"
#include "tests/unit/cd_images.h"

namespace fs = std::filesystem;
using host_drive::CueDataTrack;

namespace {

TEST(CueSheet, WhichTextsNameADataTrack)
{
    const struct {
        const char* text;
        bool parsed;
        const char* file;
        uint32_t sectorSize, dataOffset;
        uint64_t start;
    } cases[] = {
        {"FILE \"game.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n", true, "game.bin", 2352, 16, 0},
        {"FILE \"a b.bin\" BINARY\r\nTRACK 01 MODE2/2352\r\nINDEX 01 00:00:00\r\n", true, "a b.bin", 2352, 24, 0},
        {"file plain.iso binary\ntrack 1 mode1/2048\nindex 1 00:00:00", true, "plain.iso", 2048, 0, 0},
        {"\xEF\xBB\xBFREM made by hand\nCATALOG 0000000000000\nFILE x.bin BINARY\nTRACK 01 MODE1/2352\n"
         "  FLAGS DCP\n  PREGAP 00:02:00\n  INDEX 00 00:00:00\n  INDEX 01 00:02:00\n",
         true, "x.bin", 2352, 16, 150 * 2352},
        {"FILE \"d.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 01:02:03\nFILE \"a.bin\" BINARY\nTRACK 02 AUDIO\n"
         "INDEX 01 00:00:00\n",
         true, "d.bin", 2352, 16, (62 * 75 + 3) * 2352},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", false, "", 0, 0, 0},
        {"FILE a.wav WAVE\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", false, "", 0, 0, 0},
        {"TRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", false, "", 0, 0, 0},
        {"FILE a.bin BINARY\nTRACK 01 MODE2/2336\nINDEX 01 00:00:00\n", false, "", 0, 0, 0},
        {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 00 00:00:00\n", false, "", 0, 0, 0},
        {"FILE \"a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", false, "", 0, 0, 0},
        {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:60:00\n", false, "", 0, 0, 0},
        {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:75\n", false, "", 0, 0, 0},
        {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 0:0\n", false, "", 0, 0, 0},
        {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 9999999:00:00\n", false, "", 0, 0, 0},
        {"FILE a.bin BINARY\nFILE b.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", false, "", 0, 0, 0},
        {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\nFILE b.bin BINARY\nINDEX 01 00:00:00\n", false, "", 0, 0, 0},
        {"FILE \"\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", false, "", 0, 0, 0},
        {"", false, "", 0, 0, 0},
    };
    for (const auto& c : cases) {
        CueDataTrack track;
        ASSERT_EQ(host_drive::ParseCueSheet(c.text, strlen(c.text), &track), c.parsed) << c.text;
        if (!c.parsed)
            continue;
        EXPECT_EQ(track.file, c.file) << c.text;
        EXPECT_EQ(track.layout.sectorSize, c.sectorSize) << c.text;
        EXPECT_EQ(track.layout.dataOffset, c.dataOffset) << c.text;
        EXPECT_EQ(track.layout.start, c.start) << c.text;
    }
}

class CueFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/dirlist-cue-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        std::string path = (root / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path root;
};

TEST_F(CueFiles, TheFileIsTakenFromTheSheetsFolder)
{
    CueDataTrack track;
    std::string sheet = Write("a.cue", "FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
    ASSERT_TRUE(host_drive::ReadCueSheet(sheet.c_str(), &track));
    EXPECT_EQ(track.file, (root / "a.bin").string());
    sheet = Write("b.cue", "FILE /elsewhere/b.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
    ASSERT_TRUE(host_drive::ReadCueSheet(sheet.c_str(), &track));
    EXPECT_EQ(track.file, "/elsewhere/b.bin");
    std::string longSheet = "FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n";
    longSheet.resize(host_drive::MostCueSheetBytes + 1, '\n');
    EXPECT_FALSE(host_drive::ReadCueSheet(Write("long.cue", longSheet).c_str(), &track));
    EXPECT_FALSE(host_drive::ReadCueSheet((root / "missing.cue").c_str(), &track));
    EXPECT_FALSE(host_drive::ReadCueSheet(root.c_str(), &track));
}

TEST_F(CueFiles, ASheetAndItsRawImage)
{
    // The data track after a pause of two seconds in its file, then an
    // audio track in another: the volume is read from the data track.
    cd_images::Writer cd(24);
    cd.Descriptors(18, 2048, "RAWCD");
    cd.Folder(18, {cd_images::Self(18), cd_images::Parent(18), {"GAME.EXE;1", 0, 20, 4321}});
    std::string pause(150 * 2352, '\0');
    Write("game.bin", pause + cd_images::Raw(cd.image, 2));
    Write("music.bin", std::string(2352 * 10, '\0'));
    std::string sheet = Write("game.cue", "FILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 00 00:00:00\n"
                                          "    INDEX 01 00:02:00\nFILE \"music.bin\" BINARY\n  TRACK 02 AUDIO\n"
                                          "    INDEX 01 00:00:00\n");
    CueDataTrack track;
    ASSERT_TRUE(host_drive::ReadCueSheet(sheet.c_str(), &track));
    int descriptor = open(track.file.c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    host_drive::CdImage image;
    host_drive::IsoVolume volume;
    ASSERT_TRUE(host_drive::OpenCdImage(descriptor, track.layout, &image));
    EXPECT_EQ(image.sectorCount, 24u);
    ASSERT_TRUE(host_drive::OpenIsoVolume(image, &volume));
    EXPECT_STREQ(volume.label, "RAWCD");
    std::vector<host_drive::FolderEntry> entries;
    host_drive::ReadIsoFolder(volume, volume.root, &entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_STREQ(entries[0].name, "RAWCD");
    EXPECT_STREQ(entries[1].name, "GAME.EXE");
    EXPECT_EQ(entries[1].size, 4321u);
    close(descriptor);
}

}  // namespace

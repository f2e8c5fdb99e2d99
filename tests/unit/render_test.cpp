#include "helpers.h"
#include "output/render.h"

namespace {

TEST(Rendering, AttributeTexts)
{
    const std::pair<uint8_t, const char*> cases[] = {
        {0x00, "----w"}, {0x01, "----o"}, {0x10, "d---w"}, {0x18, "d---w"}, {0x08, "v---w"},
        {0x20, "-a--w"}, {0x21, "-a--o"}, {0x27, "-asho"}, {0x16, "d-shw"}, {0x3F, "dasho"},
    };
    for (const auto& [attribute, text] : cases)
        EXPECT_STREQ(FormatAttributes(attribute), text) << int(attribute);
}

TEST(Rendering, MonthNames)
{
    EXPECT_STREQ(MonthName(md::PackDate(1994, 1, 7)), "Jan");
    EXPECT_STREQ(MonthName(md::PackDate(1994, 12, 31)), "Dec");
    for (int month : {0, 13, 14, 15})
        EXPECT_STREQ(MonthName(static_cast<uint16_t>(month << 5 | 1)), "???") << month;
}

TEST(Rendering, ExecutableNames)
{
    for (const char* name : {"command.com", "setup.exe", "autoexec.bat", "telecom", "exe"})
        EXPECT_TRUE(IsExecutableName(name)) << name;
    for (const char* name : {"COMMAND.COM", "x.bak", "com.txt", "om", "m", ""})
        EXPECT_FALSE(IsExecutableName(name)) << name;
}

TEST(Rendering, TextOperations)
{
    char folded[] = "\x83\x41\x42README.TXT";
    EXPECT_STREQ(LowerCaseName(folded), "\x83\x41\x62readme.txt");
    char leadLast[] = "AB\x83";
    EXPECT_STREQ(LowerCaseName(leadLast), "ab\x83");
    char katakana[] = "\xB1Z";
    EXPECT_STREQ(LowerCaseName(katakana), "\xB1z");

    char blanks[] = "abc   ";
    EXPECT_STREQ(TrimTrailingBlanks(blanks), "abc");
    char onlyBlanks[] = "   ";
    EXPECT_STREQ(TrimTrailingBlanks(onlyBlanks), "");
    char empty[] = "";
    EXPECT_STREQ(TrimTrailingBlanks(empty), "");
    char tab[] = "a\t";
    EXPECT_STREQ(TrimTrailingBlanks(tab), "a\t");
}

class BlockTest : public DriveTest {};

TEST_F(BlockTest, CountsClustersOfTheEntrysDrive)
{
    md::AddDrive('D', 4, 512);  // 2048-byte clusters
    md::AddDrive('E', 127, 512);
    const std::pair<uint32_t, uint16_t> cases[] = {{0, 0}, {1, 1}, {2048, 1}, {2049, 2}, {0xFFFFFFFF, 0}};
    for (const auto& [size, blocks] : cases) {
        FileTable* table = MakeTable({{"F", 0x20, size}}, "d:\\");
        EXPECT_EQ(CountBlocks(&table->entries[0]), blocks) << size;
        FreeFileTable(table);
    }
    // 127-sector clusters: a size near 4 GiB must not wrap when rounded up.
    FileTable* large = MakeTable({{"F", 0x20, 0xFFFFFFFF}}, "E:\\");
    EXPECT_EQ(CountBlocks(&large->entries[0]), static_cast<uint16_t>(0xFFFFFFFFu / 65024 + 1));
    FreeFileTable(large);
}

TEST_F(BlockTest, DriveWithoutClusterSizeCountsNothing)
{
    md::AddDrive('D', 0, 512);
    md::AddDrive('E', 8, 0);
    for (const char* directory : {"D:\\", "E:\\"}) {
        FileTable* table = MakeTable({{"F", 0x20, 5000}}, directory);
        EXPECT_EQ(CountBlocks(&table->entries[0]), 0);
        FreeFileTable(table);
    }
}

TEST_F(BlockTest, DriveInfoAsksEveryTime)
{
    md::AddDrive('D', 8, 512);
    EXPECT_EQ(GetDriveInfo('d')->sectorsPerCluster, 8);
    EXPECT_EQ(GetDriveInfo('D')->sectorsPerCluster, 8);
    EXPECT_EQ(GetDriveInfo(0)->sectorsPerCluster, 4);  // the current drive, C:
    EXPECT_EQ(md::DiskFreeCalls(), 3);
    EXPECT_EXIT(GetDriveInfo('Q'), ::testing::ExitedWithCode(1),
                "^FATAL ERROR: cannot read drive informations in GetDriveInfo\\(\\)\n$");
}

struct NameCase {
    const char* letters;
    EntryRow entry;
    uint16_t width;
    const char* text;
};

TEST_F(BlockTest, EntryNames)
{
    // C: has 2048-byte clusters: 5000 bytes are 3 blocks.
    const NameCase cases[] = {
        {"CF", {"DOS", 0x10}, 16, "dos\\            "},
        {"C", {"LONGNAME.TXT"}, 10, "longname.txt"},
        {"ls", {"README.TXT", 0x20, 5000}, 16, "readme.txt"},
        {"lCs", {"README.TXT", 0x20, 5000}, 16, "   3 readme.txt "},
        {"s", {"README.TXT", 0x20, 5000}, 16, "   3 readme.txt"},
        {"1s", {"BIG", 0x20, 2048u * 12345}, 16, "12345 big"},
        {"F", {"SETUP.EXE"}, 16, "setup.exe*"},
        {"F", {"AUTOEXEC.BAT", 0x21}, 16, "autoexec.bat*"},
        {"F", {"TELECOM"}, 16, "telecom*"},
        {"F", {"README.TXT"}, 16, "readme.txt"},
        {"aF", {"LABEL.COM", 0x08}, 16, "label.com*"},
        {"aF", {"DISK", 0x08}, 16, "disk"},
        {"", {"\x83\x41\x42.TXT"}, 16, "\x83\x41\x62.txt"},
        {"CsF", {"LONGNAME.EXE", 0x20, 2048u * 54321}, 19, "54321 longname.exe*"},
    };
    for (const NameCase& c : cases) {
        ListOptions options = OptionsFrom(c.letters);
        FileTable* table = MakeTable({c.entry}, "C:\\");
        EXPECT_STREQ(FormatEntryName(&table->entries[0], c.width, &options), c.text)
            << "-" << c.letters << " " << c.entry.name;
        FreeFileTable(table);
    }
}

}  // namespace

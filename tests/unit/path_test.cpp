#include "helpers.h"
#include "platform/match.h"
#include "platform/path.h"
#include "platform/sjis.h"

namespace {

class FullPathTest : public DriveTest {
protected:
    void SetUp() override
    {
        DriveTest::SetUp();
        md::AddDrive('D');
        md::AddFolder("D:\\WORK");
        md::SetCurrentDirectory("D:\\WORK");
        md::AddFolder("C:\\CUR");
        md::AddFolder("C:\\CUR\\SUB");
        md::SetCurrentDirectory("C:\\CUR\\SUB");
    }
};

struct PathCase {
    const char* path;
    const char* full;  // null: the full path cannot be made
};

TEST_F(FullPathTest, Cases)
{
    const PathCase cases[] = {
        {"*.*", "C:\\CUR\\SUB\\*.*"},
        {"", "C:\\CUR\\SUB"},
        {".", "C:\\CUR\\SUB"},
        {"..", "C:\\CUR"},
        {"..\\*.*", "C:\\CUR\\*.*"},
        {"..\\..\\..", nullptr},
        {"\\", "C:\\"},
        {"/", "C:\\"},
        {"\\..", nullptr},
        {"c:\\", "c:\\"},
        {"c:/x/y/", "c:\\x\\y"},
        {"c:\\sub\\", "c:\\sub"},
        {"c:*.*", "C:\\CUR\\SUB\\*.*"},
        {"c:.\\*.*", "C:\\CUR\\SUB\\*.*"},
        {"d:file.c", "D:\\WORK\\file.c"},
        {"d:\\a\\.\\b\\..\\c", "d:\\a\\c"},
        {"a\\\\b", "C:\\CUR\\SUB\\a\\b"},
        {"q:\\x", "q:\\x"},  // no current directory needed
        {"q:x", nullptr},    // invalid drive
        {"1:x", nullptr},
        {"\x83\x5C\\x", "C:\\CUR\\SUB\\\x83\x5C\\x"},  // a trail byte 0x5C is no separator
        {"\x83\x5C\\..", "C:\\CUR\\SUB"},
    };
    for (const PathCase& c : cases) {
        char buffer[PathLimit] = "untouched";
        bool made = FullPath(c.path, buffer, sizeof buffer);
        if (c.full == nullptr) {
            EXPECT_FALSE(made) << c.path << " gave " << buffer;
        } else {
            EXPECT_TRUE(made) << c.path;
            EXPECT_STREQ(buffer, c.full) << c.path;
        }
    }
}

TEST_F(FullPathTest, LimitIsTheWholeBuffer)
{
    std::string name(255, 'N');  // "C:\" + 255 characters + terminator: 259 bytes
    char buffer[PathLimit];
    EXPECT_TRUE(FullPath(("\\" + name).c_str(), buffer, sizeof buffer));
    EXPECT_EQ(strlen(buffer), 258u);
    EXPECT_TRUE(FullPath(("\\" + name + "N").c_str(), buffer, sizeof buffer));
    EXPECT_FALSE(FullPath(("\\" + name + "NN").c_str(), buffer, sizeof buffer));
    // The path is made in the limit as it goes: a longer stretch on the
    // way fails even where ".." would shorten it again.
    EXPECT_FALSE(FullPath(("\\" + name + "\\" + name + "\\..\\..\\x").c_str(), buffer, sizeof buffer));
    EXPECT_TRUE(FullPath(("\\" + name + "\\..\\x").c_str(), buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "C:\\x");
}

struct SplitCase {
    const char* path;
    const char* drive;
    const char* directory;
    const char* baseName;
    const char* extension;
};

TEST(SplitPathTest, Cases)
{
    const SplitCase cases[] = {
        {"C:\\DIR\\*.C", "C:", "\\DIR\\", "*", ".C"},
        {"C:\\BIN\\PROG.EXE", "C:", "\\BIN\\", "PROG", ".EXE"},
        {"C:\\", "C:", "\\", "", ""},
        {"name", "", "", "name", ""},
        {"a/b.c/d", "", "a/b.c/", "d", ""},
        {"SUB.", "", "", "SUB", "."},
        {"x.tar.gz", "", "", "x.tar", ".gz"},
        {"\x83\x5C.TXT", "", "", "\x83\x5C", ".TXT"},
        {"D\x83\x5C\\F", "", "D\x83\x5C\\", "F", ""},
        {"\x83", "", "", "\x83", ""},
    };
    for (const SplitCase& c : cases) {
        PathParts parts;
        ASSERT_TRUE(SplitPath(c.path, &parts)) << c.path;
        EXPECT_STREQ(parts.drive, c.drive) << c.path;
        EXPECT_STREQ(parts.directory, c.directory) << c.path;
        EXPECT_STREQ(parts.baseName, c.baseName) << c.path;
        EXPECT_STREQ(parts.extension, c.extension) << c.path;
    }
    PathParts parts;
    EXPECT_FALSE(SplitPath(("C:\\" + std::string(255, 'd') + "\\f").c_str(), &parts));
}

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(WildcardTest, DosMatching)
{
    const MatchCase cases[] = {
        {"*.*", "README.TXT", true},  {"*.*", "README", true},      {"*.*", ".", true},
        {"*.*", "..", true},          {"*", "README", true},        {"*", "README.TXT", false},
        {"*.", "README", true},       {"*.", "README.TXT", false},  {"A?", "A", true},
        {"A?", "AB", true},           {"A?", "ABC", false},         {"*.c", "MAIN.C", true},
        {"*.c", "MAIN.CPP", false},   {"read*.t*", "README.TXT", true}, {"R*E.TXT", "README.TXT", true},
        {"?????????", "LONGNAME", true}, {"SUB", "SUB", true},      {"SUB", "SUB.OLD", false},
        {"sub.old", "SUB.OLD", true}, {"..", "..", true},           {"..", ".", false},
        {".", ".", true},             {"LONGNAMEXX.TXT", "LONGNAME.TXT", true},
        {"\x83\x41*", "\x83\x41" "B", true}, {"\x83\x61*", "\x83\x41" "B", false},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

TEST(WildcardTest, AttributeMask)
{
    EXPECT_TRUE(PassesMask(0x20, 0));
    EXPECT_TRUE(PassesMask(0x01, 0));
    EXPECT_FALSE(PassesMask(0x10, 0));
    EXPECT_TRUE(PassesMask(0x10, 0x10));
    EXPECT_FALSE(PassesMask(0x12, 0x10));
    EXPECT_TRUE(PassesMask(0x12, 0x1E));
    EXPECT_FALSE(PassesMask(0x04, 0x10));
    EXPECT_FALSE(PassesMask(0x08, 0x10));
    EXPECT_TRUE(PassesMask(0x08, 0x1E));
}

TEST(MultibyteTest, Comparison)
{
    EXPECT_EQ(CompareMultibyte("A", "A"), 0);
    EXPECT_EQ(CompareMultibyte("A", "B"), -1);
    EXPECT_EQ(CompareMultibyte("README", "README.TXT"), -1);
    EXPECT_EQ(CompareMultibyte("README.TXT", "README"), 1);
    EXPECT_EQ(CompareMultibyte("\xB1", "\x81\x40"), -1);  // katakana before any double-byte character
    EXPECT_EQ(CompareMultibyte("\x81\x40", "\xFF"), 1);
    EXPECT_EQ(CompareMultibyte("A\x81", "A"), 0);  // a lead byte before the end ends the text
    EXPECT_EQ(CompareMultibyte("\x82\xA0", "\x82\x9F"), 1);
    EXPECT_EQ(CompareMultibyte("Z", "a"), -1);  // case counts
}

}  // namespace

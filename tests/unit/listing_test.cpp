#include "helpers.h"
#include "output/listing.h"
#include "platform/path.h"

namespace {

class ListingTest : public DriveTest {};

std::string Listed(const FileTable* table, const char* letters, uint16_t columns = 80)
{
    TerminalColumns = columns;
    ListOptions options = OptionsFrom(letters);
    return CaptureOutput([&] { PrintFileTable(table, &options); });
}

TEST_F(ListingTest, LongLine)
{
    FileTable* table = MakeTable({{"README.TXT", 0x20, 1234, md::PackDate(1994, 3, 7), md::PackTime(14, 5, 0)}});
    EXPECT_EQ(Listed(table, "l"), "total 1\n-a--w    1234 Mar  7 1994 14:05 readme.txt\n");
    EXPECT_EQ(Listed(table, "ls"), "total 1\n   1 -a--w    1234 Mar  7 1994 14:05 readme.txt\n");
    EXPECT_EQ(Listed(table, "l1"), Listed(table, "l"));
    // -C after -l: the name is rendered as a column cell, block count and fill.
    EXPECT_EQ(Listed(table, "lCs"), "total 1\n   1 -a--w    1234 Mar  7 1994 14:05    1 readme.txt \n");
    FreeFileTable(table);
}

TEST_F(ListingTest, LongFields)
{
    FileTable* table = MakeTable({
        {"MIDNIGHT", 0x21, 12345678, md::PackDate(2001, 12, 25), md::PackTime(0, 7, 58)},
        {"SUB", 0x10, 0, md::PackDate(1980, 1, 1), md::PackTime(23, 59, 0)},
        {"ODD", 0x20, 0, static_cast<uint16_t>(15 << 5 | 31 | 127 << 9), md::PackTime(9, 0, 0)},
    });
    EXPECT_EQ(Listed(table, "lF"),
              "total 6029\n"
              "-a--o 12345678 Dec 25 2001 00:07 midnight\n"
              "d---w       0 Jan  1 1980 23:59 sub\\\n"
              "-a--w       0 ??? 31 2107 09:00 odd\n");
    FreeFileTable(table);
}

// The lines are composed by hand; every field at its extremes must come
// out as the listing's formats print it.
TEST_F(ListingTest, LongLinesAsTheFormatPrintsThem)
{
    struct Case {
        uint32_t size;
        uint16_t date;
        uint16_t time;
    };
    const Case cases[] = {
        {0, 0, 0},
        {9999999, md::PackDate(1994, 3, 7), md::PackTime(14, 5, 0)},
        {10000000, 0xFFFF, 0xFFFF},
        {4294967295u, static_cast<uint16_t>(9 << 5 | 9), static_cast<uint16_t>(31u << 11 | 63u << 5)},
        {1, static_cast<uint16_t>(127u << 9 | 12 << 5 | 31), md::PackTime(23, 59, 58)},
    };
    for (const Case& c : cases) {
        FileTable* table = MakeTable({{"FILE.EXE", 0x27, c.size, c.date, c.time}});
        const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        unsigned month = (c.date >> 5) & 15;
        unsigned blocks = (c.size / 2048u + (c.size % 2048u != 0)) & 0xFFFFu;
        char expected[128];
        snprintf(expected, sizeof expected, "%4u %5s %7lu %3s %2u %4u %02u:%02u %s\n",
                 blocks, "-asho", static_cast<unsigned long>(c.size),
                 month >= 1 && month <= 12 ? months[month - 1] : "???", c.date & 31u, (c.date >> 9) + 1980u,
                 c.time >> 11u, (c.time >> 5) & 63u, "file.exe*");
        std::string listed = Listed(table, "lsF");
        EXPECT_EQ(listed.substr(listed.find('\n') + 1), expected) << c.size;
        snprintf(expected, sizeof expected, "%4u file.exe*\n", blocks);
        listed = Listed(table, "1sF");
        EXPECT_EQ(listed.substr(listed.find('\n') + 1), expected) << c.size;
        FreeFileTable(table);
    }
}

TEST(DotNames, OnlyTheTwoWholeNames)
{
    EXPECT_TRUE(IsDotName("."));
    EXPECT_TRUE(IsDotName(".."));
    for (const char* name : {"", "...", ".X", "..X", "X.", "X", ". "})
        EXPECT_FALSE(IsDotName(name)) << '"' << name << '"';
}

TEST_F(ListingTest, DotEntriesHiddenButCounted)
{
    FileTable* dots = MakeTable({{".", 0x10, 4096}, {"..", 0x10, 2048}});
    EXPECT_EQ(Listed(dots, "l"), "total 3\n");
    EXPECT_EQ(Listed(dots, "1"), "");
    EXPECT_EQ(Listed(dots, "1s"), "total 3\n");
    EXPECT_EQ(Listed(dots, "C"), "");
    EXPECT_EQ(Listed(dots, "Cs"), "");
    EXPECT_EQ(Listed(dots, "1a"), ".\n..\n");
    EXPECT_EQ(Listed(dots, "Ca"), ".               ..\n");
    FreeFileTable(dots);

    FileTable* table = MakeTable({{".", 0x10, 4096}, {"..", 0x10}, {"A", 0x20, 100}, {"B"}});
    EXPECT_EQ(Listed(table, "1s"), "total 3\n   1 a\n   0 b\n");
    EXPECT_EQ(Listed(table, "Cs"), "total 1\n   1 a                     0 b\n");
    // The columns worked on a copy, and its uses of the texts are given back.
    EXPECT_EQ(table->count, 4);
    EXPECT_EQ(table->entries[0].name->useCount, 1u);
    EXPECT_EQ(table->entries[2].name->useCount, 1u);
    EXPECT_EQ(table->entries[0].directory->useCount, 4u);
    EXPECT_EQ(Listed(table, "1a"), ".\n..\na\nb\n");
    FreeFileTable(table);
}

// A table of n entries named a, b, c, ...
FileTable* Letters(int n)
{
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        names.push_back(std::string(1, static_cast<char>('A' + i)));
    std::vector<EntryRow> rows;
    for (const std::string& name : names)
        rows.push_back({name.c_str()});
    return MakeTable(rows);
}

struct LayoutCase {
    int entries;
    const char* letters;
    uint16_t columns;
    std::vector<std::string> lines;
};

std::string Cells(const std::vector<std::string>& names, size_t width)
{
    std::string line;
    for (const std::string& name : names)
        line += name + std::string(width - name.size(), ' ');
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

TEST_F(ListingTest, ColumnLayouts)
{
    const LayoutCase cases[] = {
        {7, "C", 80, {Cells({"a", "c", "e", "g"}, 16), Cells({"b", "d", "f"}, 16)}},
        {7, "Cx", 80, {Cells({"a", "b", "c", "d", "e"}, 16), Cells({"f", "g"}, 16)}},
        {7, "C", 100, {Cells({"a", "b", "c", "d", "e", "f", "g"}, 14)}},
        {7, "C", 81, {Cells({"a", "c", "e", "g"}, 14), Cells({"b", "d", "f"}, 14)}},
        {6, "C", 80, {Cells({"a", "c", "e"}, 16), Cells({"b", "d", "f"}, 16)}},
        {6, "Cx", 80, {Cells({"a", "b", "c", "d", "e"}, 16), "f"}},
        {10, "C", 80, {Cells({"a", "c", "e", "g", "i"}, 16), Cells({"b", "d", "f", "h", "j"}, 16)}},
        {10, "Cx", 80, {Cells({"a", "b", "c", "d", "e"}, 16), Cells({"f", "g", "h", "i", "j"}, 16)}},
        {1, "C", 80, {"a"}},
        {4, "Cs", 80, {"total 0", Cells({"   0 a", "   0 c"}, 24), Cells({"   0 b", "   0 d"}, 24)}},
        {4, "Cs", 79, {"total 0", Cells({"   0 a", "   0 b", "   0 c", "   0 d"}, 19)}},
        {3, "C", 13, {"a", "b", "c"}},  // narrower than one cell: one to a line
        {3, "Cs", 18, {"total 0", "   0 a", "   0 b", "   0 c"}},
        {3, "Cx", 1, {"a", "b", "c"}},
    };
    for (const LayoutCase& c : cases) {
        FileTable* table = Letters(c.entries);
        std::string expected;
        for (const std::string& line : c.lines)
            expected += line + "\n";
        EXPECT_EQ(Listed(table, c.letters, c.columns), expected)
            << c.entries << " entries, -" << c.letters << ", " << c.columns << " columns";
        FreeFileTable(table);
    }
}

TEST_F(ListingTest, ColumnsPastSixteenBits)
{
    // 70,001 entries, five to a line: 14,001 rows down, the last column
    // holding one entry; entry i stands in column i / rows of row i % rows.
    const size_t count = 70001;
    const size_t perLine = 5;
    const size_t rows = count / perLine + 1;
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i)
        names.push_back("n" + std::to_string(1000000 + i));
    std::vector<EntryRow> entries;
    for (const std::string& name : names)
        entries.push_back({name.c_str()});
    FileTable* table = MakeTable(entries);

    std::string down;
    for (size_t row = 0; row < rows; ++row) {
        std::vector<std::string> line;
        for (size_t index = row; index < count && line.size() < perLine; index += rows)
            line.push_back(names[index]);
        down += Cells(line, 16) + "\n";
    }
    std::string across;
    for (size_t start = 0; start < count; start += perLine) {
        std::vector<std::string> line(names.begin() + start, names.begin() + std::min(count, start + perLine));
        across += Cells(line, 16) + "\n";
    }
    EXPECT_EQ(Listed(table, "C"), down);
    EXPECT_EQ(Listed(table, "Cx"), across);
    FreeFileTable(table);
}

TEST_F(ListingTest, FullCellsTouch)
{
    // 19 characters with -s away from 80 columns: the next cell follows
    // with no blank between.
    FileTable* table = MakeTable({{"LONGNAME.EXE", 0x20, 2048u * 54321}, {"B"}});
    EXPECT_EQ(Listed(table, "CsF", 40), "total 54321\n54321 longname.exe*   0 b\n");
    FreeFileTable(table);
}

TEST_F(ListingTest, WideTerminalsStayInTheLineBuffer)
{
    // 40 names at widths past what one 255-character line holds: as many
    // names as fit in it, 18 cells of 14, and never a longer line.
    for (uint16_t columns : {265, 266, 1000, 65535}) {
        FileTable* table = Letters(26);
        std::string listed = Listed(table, "Cx", columns);
        std::string first = listed.substr(0, listed.find('\n'));
        EXPECT_EQ(first, Cells({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r"}, 14))
            << columns;
        FreeFileTable(table);
    }
}

TEST_F(ListingTest, NoLineEndsInABlank)
{
    FileTable* table = MakeTable({{"A"}, {"LONGNAME.TXT"}, {"SUB", 0x10}, {"X.EXE"}});
    for (const char* letters : {"C", "Cx", "CF", "CsF", "1"}) {
        for (uint16_t columns : {80, 40, 13}) {
            std::string listed = Listed(table, letters, columns);
            EXPECT_EQ(listed.find(" \n"), std::string::npos) << letters << " " << columns << "\n" << listed;
        }
    }
    FreeFileTable(table);
}

}  // namespace

#include "helpers.h"
#include "table/reading.h"
#include "tree/tree.h"

namespace {

// A top directory A holding B and C, B holding D, each with one file;
// times set so that the newest-first order, the name order and the order
// of reading (C, B, F.TXT) all differ.
class TreeTest : public DriveTest {
protected:
    void SetUp() override
    {
        DriveTest::SetUp();
        md::AddFolder("C:\\A", 0x10, md::PackDate(1990, 1, 1), 0);
        md::AddFolder("C:\\A\\C", 0x10, md::PackDate(1991, 1, 1), 0);
        md::AddFolder("C:\\A\\B", 0x10, md::PackDate(1990, 1, 1), 0);
        md::AddFile("C:\\A\\F.TXT", 10, 0x20, md::PackDate(1995, 1, 1), 0);
        md::AddFolder("C:\\A\\B\\D");
        md::AddFile("C:\\A\\B\\X.TXT");
        md::AddFile("C:\\A\\C\\Y.TXT");
        md::AddFile("C:\\A\\B\\D\\Z.TXT");
        md::AddFolder("C:\\A\\HID", 0x12);
        md::AddFile("C:\\A\\HID\\SECRET");
        md::AddEntry("C:\\A\\LABEL", 0x08);
    }

    // The output of the walk's recursive listing of the words.
    std::string Tree(std::vector<std::string> words)
    {
        std::vector<char*> vector;
        static char program[] = "C:\\DIRLIST.EXE";
        vector.push_back(program);
        for (std::string& word : words)
            vector.push_back(word.data());
        std::string output = CaptureOutput([&] {
            EXPECT_EQ(ProcessCommandLine(static_cast<int>(vector.size()), vector.data()), nullptr);
        });
        EXPECT_EQ(md::OpenSearches(), 0);
        EXPECT_EQ(md::MostOpenSearches(), 1);
        return output;
    }
};

TEST_F(TreeTest, DepthFirstInSortedOrder)
{
    EXPECT_EQ(Tree({"-R1", "C:\\A"}),
              "\nc:\\a\\ :\nb\nc\nf.txt\n"
              "\nc:\\a\\b\\ :\nd\nx.txt\n"
              "\nc:\\a\\b\\d\\ :\nz.txt\n"
              "\nc:\\a\\c\\ :\ny.txt\n");
    EXPECT_EQ(Tree({"-R1r", "C:\\A"}),
              "\nc:\\a\\ :\nf.txt\nc\nb\n"
              "\nc:\\a\\c\\ :\ny.txt\n"
              "\nc:\\a\\b\\ :\nx.txt\nd\n"
              "\nc:\\a\\b\\d\\ :\nz.txt\n");
    EXPECT_EQ(Tree({"-R1t", "C:\\A"}),
              "\nc:\\a\\ :\nf.txt\nc\nb\n"
              "\nc:\\a\\c\\ :\ny.txt\n"
              "\nc:\\a\\b\\ :\nd\nx.txt\n"
              "\nc:\\a\\b\\d\\ :\nz.txt\n");
    EXPECT_EQ(Tree({"-R1f", "C:\\A"}),
              "\nc:\\a\\ :\nc\nb\nf.txt\n"
              "\nc:\\a\\c\\ :\ny.txt\n"
              "\nc:\\a\\b\\ :\nd\nx.txt\n"
              "\nc:\\a\\b\\d\\ :\nz.txt\n");
}

TEST_F(TreeTest, AllShowsHiddenFoldersAndNeverDescendsDots)
{
    EXPECT_EQ(Tree({"-R1a", "C:\\A"}),
              "\nc:\\a\\ :\n.\n..\nb\nc\nf.txt\nhid\nlabel\n"
              "\nc:\\a\\b\\ :\n.\n..\nd\nx.txt\n"
              "\nc:\\a\\b\\d\\ :\n.\n..\nz.txt\n"
              "\nc:\\a\\c\\ :\n.\n..\ny.txt\n"
              "\nc:\\a\\hid\\ :\n.\n..\nsecret\n");
}

TEST_F(TreeTest, ArgumentsOneAfterAnother)
{
    md::AddFolder("C:\\E");
    md::SetCurrentDirectory("C:\\A\\B");
    EXPECT_EQ(Tree({"-R1", "nomatch", "..\\C", "C:\\E", "D"}),
              "\nc:\\a\\c\\ :\ny.txt\n"
              "\nc:\\e\\ :\n"
              "\nc:\\a\\b\\d\\ :\nz.txt\n");
    EXPECT_EQ(Tree({"-R1"}), "\nc:\\a\\b\\ :\nd\nx.txt\n\nc:\\a\\b\\d\\ :\nz.txt\n");
    EXPECT_EQ(Tree({"-R1", "nomatch"}), "");
}

TEST_F(TreeTest, HeadingsAreLowerCaseButDoubleByteCharactersKept)
{
    md::AddFolder("C:\\\x83\x41\x83\x5C");
    md::AddFile("C:\\\x83\x41\x83\x5C\\F");
    EXPECT_EQ(Tree({"-R1", "C:\\\x83\x41\x83\x5C"}), "\nc:\\\x83\x41\x83\x5C\\ :\nf\n");
}

TEST_F(TreeTest, BuildReadsAndPrintWalksEveryTable)
{
    ListOptions options = OptionsFrom("1");
    FileTable* empty = NewFileTable(0);
    CreateFileTableChain(empty, &options);
    EXPECT_EQ(CaptureOutput([&] { PrintFileTableChain(empty, &options); }), "");
    FreeFileTable(empty);

    // A subdirectory entry without a child at print time.
    FileTable* table = MakeTable({{"SUB", 0x10}}, "C:\\A\\");
    EXPECT_EXIT(PrintFileTableChain(table, &options), ::testing::ExitedWithCode(1),
                "^FATAL ERROR: invalid file table detected in PrintFileTableChain\\(\\)\n$");
    // A subdirectory that cannot be read: nothing printed of this tree.
    EXPECT_EXIT(
        {
            CreateFileTableChain(table, &options);
            PrintFileTableChain(table, &options);
        },
        ::testing::ExitedWithCode(1), "^FATAL ERROR: something wrong in CreateFileTableChain\\(\\)\n$");
    FreeFileTable(table);
}

TEST_F(TreeTest, TooDeepToNameIsASubdirectoryThatCannotBeRead)
{
    // A 247-character directory text and a 12-character name: the
    // subdirectory's pattern would need 264 bytes.
    std::string folder = "C:\\" + std::string(122, 'A') + "\\" + std::string(120, 'B');
    md::AddFolder(("C:\\" + std::string(122, 'A')).c_str());
    md::AddFolder(folder.c_str());
    md::AddFolder((folder + "\\LONGNAME.EXT").c_str());
    ListOptions options = OptionsFrom("1");
    FileTable* table = ListPattern((folder + "\\*.*").c_str(), 0x10, nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EXIT(CreateFileTableChain(table, &options), ::testing::ExitedWithCode(1),
                "^FATAL ERROR: something wrong in CreateFileTableChain\\(\\)\n$");
    FreeFileTable(table);
}

}  // namespace

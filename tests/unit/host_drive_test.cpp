// The host drive on real folders: fixture trees in a temporary folder,
// mapped as drives through the environment, read through the platform
// services the lister calls.
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host_hooks.h"
#include "platform/host/code_page/arguments.h"
#include "platform/host/code_page/code_page.h"
#include "platform/host/code_page/output_stream.h"
#include "platform/host/folder_drive/name_cache.h"
#include "platform/host/names/name_table.h"
#include "platform/host/names/short_names.h"
#include "platform/host/runtime/out_of_memory.h"
#include "platform/match.h"
#include "tests/memory_drive/memory_drive.h"
#include "platform/path.h"
#include "platform/platform.h"
#include "scratch_folder.h"
#include "support/support.h"

namespace fs = std::filesystem;
using memory_drive::PackDate;
using memory_drive::PackTime;

namespace {

struct Found {
    std::string name;
    uint8_t attribute;
    uint32_t size;
    uint16_t date;
    uint16_t time;
};

// Every entry a search gives, in the order it gives them; the first
// find's result in *status.
std::vector<Found> List(const char* pattern, uint16_t mask = 0x16, int* status = nullptr)
{
    std::vector<Found> found;
    FindRecord record;
    int result = FindFirst(pattern, mask, &record);
    if (status != nullptr)
        *status = result;
    for (int more = result; more == 0; more = FindNext(&record))
        found.push_back({record.name, record.attribute, record.size, record.date, record.time});
    return found;
}

std::vector<std::string> Names(const std::vector<Found>& entries)
{
    std::vector<std::string> names;
    for (auto& entry : entries)
        names.push_back(entry.name);
    return names;
}

const Found* Entry(const std::vector<Found>& entries, const std::string& name)
{
    for (auto& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

// UTF-8 text in code page 932, as DOS holds it.
std::string Sjis(const std::string& utf8)
{
    iconv_t conversion = iconv_open("CP932", "UTF-8");
    EXPECT_NE(conversion, reinterpret_cast<iconv_t>(-1));
    std::string out(utf8.size() * 2 + 1, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* at = &out[0];
    size_t outLeft = out.size();
    EXPECT_NE(iconv(conversion, &in, &inLeft, &at, &outLeft), static_cast<size_t>(-1)) << utf8;
    iconv_close(conversion);
    out.resize(static_cast<size_t>(at - out.data()));
    return out;
}

// Short names the assignment gives a folder of these host names, by host
// name, the names taken as UTF-8 text.
std::vector<std::string> ShortNames(const std::vector<std::string>& hostNames)
{
    host_drive::UseHostCharset("UTF-8");
    host_drive::NameTable table;
    for (auto& name : hostNames)
        host_drive::AddName(&table, name.c_str(), name.size());
    host_drive::AssignShortNames(&table);
    std::vector<std::string> shortNames;
    for (size_t i = 0; i < hostNames.size(); ++i)
        shortNames.push_back(table.slots[i].shortName);
    return shortNames;
}

// Expects every host name to get the short name expected of it (by host
// name) however the folder is read: in 20 shuffled orders of one seed.
void ExpectTheSameShortNamesInAnyOrder(const std::vector<std::string>& hosts,
                                       const std::vector<std::string>& expected, unsigned seed)
{
    std::mt19937 random(seed);
    for (int round = 0; round < 20; ++round) {
        std::vector<size_t> order(hosts.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        std::vector<std::string> shuffled;
        for (size_t i : order)
            shuffled.push_back(hosts[i]);
        std::vector<std::string> got = ShortNames(shuffled);
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(got[i], expected[order[i]]) << hosts[order[i]];
    }
}

class HostDrive : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/dirlist-host-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = fs::canonical(pattern);
        originalFolder = fs::current_path();
        setenv("TZ", "UTC0", 1);
        tzset();
    }

    void TearDown() override
    {
        fs::current_path(originalFolder);
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root);
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            unsetenv(Variable(letter).c_str());
        unsetenv("TZ");
        tzset();
        unsetenv("LC_ALL");
        unsetenv("DIRLIST_CODEPAGE");
    }

    static std::string Variable(char letter) { return std::string("DIRLIST_DRIVE_") + letter; }

    fs::path Path(const std::string& relative) const { return root / relative; }

    void Folder(const std::string& relative) { fs::create_directories(Path(relative)); }

    void File(const std::string& relative, size_t size = 0)
    {
        std::ofstream out(Path(relative), std::ios::binary);
        out << std::string(size, 'x');
    }

    void SetTime(const std::string& relative, time_t when)
    {
        struct timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, Path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    // Maps drives (letter, folder below the fixture root; "" for the root
    // itself), makes a fixture folder the working folder and starts the
    // platform.
    void Start(std::vector<std::pair<char, std::string>> mapping, const std::string& working = "")
    {
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            unsetenv(Variable(letter).c_str());
        for (auto& [letter, folder] : mapping)
            setenv(Variable(letter).c_str(), folder.empty() ? root.c_str() : Path(folder).c_str(), 1);
        fs::current_path(working.empty() ? root : Path(working));
        StartPlatform(nullptr, nullptr);
    }

    std::string CurrentDirectory(uint8_t drive)
    {
        char buffer[PathLimit];
        if (!GetCurrentDirectory(drive, buffer, sizeof buffer))
            return "<invalid>";
        return buffer;
    }

    std::string Full(const char* path)
    {
        char buffer[PathLimit];
        if (!FullPath(path, buffer, sizeof buffer))
            return "<fails>";
        return buffer;
    }

    fs::path root;
    fs::path originalFolder;
};

// ---- Short names --------------------------------------------------------

TEST(ShortNames, FollowTheAliasRules)
{
    struct Case {
        const char* host;
        const char* shortName;
    };
    const Case cases[] = {
        {"readme.txt", "README.TXT"},          // valid 8.3, upper-cased
        {"A", "A"},
        {"x.c", "X.C"},
        {"12345678.123", "12345678.123"},
        {"$~ok!{}.(-)", "$~OK!{}.(-)"},        // DOS's punctuation is allowed
        {"longfilename.txt", "LONGFI~1.TXT"},  // base too long
        {"file.html", "FILE~1.HTM"},           // extension too long
        {"my file.txt", "MYFILE~1.TXT"},       // blanks dropped
        {"a+b=c.tar.gz", "A_B_CT~1.GZ"},       // illegal become '_', dots of the base dropped
        {"foo.", "FOO~1"},                     // a dot with no extension
        {".bashrc", "BASHRC~1"},               // a leading dot starts no extension
        {".config.json", "CONFIG~1.JSO"},
        {"a.t+x", "A~1.TX"},                   // illegal characters of the extension skipped
        {"caf\xc3\xa9.txt", "CAF_~1.TXT"},    // the code page has no e acute
        {"...", "~1"},
        {"two.dots.c", "TWODOT~1.C"},
    };
    std::vector<std::string> hosts;
    for (auto& c : cases)
        hosts.push_back(c.host);
    std::vector<std::string> shortNames = ShortNames(hosts);
    for (size_t i = 0; i < hosts.size(); ++i)
        EXPECT_EQ(shortNames[i], cases[i].shortName) << "host name " << cases[i].host;
}

TEST(ShortNames, ClashesIgnoringCaseAreNumberedInByteOrder)
{
    // "Makefile" sorts before "makefile"; neither keeps its own name.
    EXPECT_EQ(ShortNames({"makefile", "Makefile"}), (std::vector<std::string>{"MAKEFI~2", "MAKEFI~1"}));
    // A kept name that looks like an alias pushes the generated one on.
    EXPECT_EQ(ShortNames({"longfilename.txt", "LONGFI~1.TXT", "longfilename2.txt"}),
              (std::vector<std::string>{"LONGFI~2.TXT", "LONGFI~1.TXT", "LONGFI~3.TXT"}));
    // Lower-case valid names clash with their alias counterparts too.
    EXPECT_EQ(ShortNames({"longfi~1.txt", "longfilename.txt"}),
              (std::vector<std::string>{"LONGFI~1.TXT", "LONGFI~2.TXT"}));
    // Different stems count separately.
    EXPECT_EQ(ShortNames({"alphabet soup.c", "alphabetical.c", "betamax tape.c"}),
              (std::vector<std::string>{"ALPHAB~1.C", "ALPHAB~2.C", "BETAMA~1.C"}));
}

TEST(ShortNames, DoNotDependOnTheFolderOrder)
{
    std::vector<std::string> hosts = {"Report 2021.doc", "report 2020.doc", "REPORT.DOC", "report.doc",
                                      "reports", "Report-final.docx", "report_final.docx", "r.e.p.o.r.t"};
    std::vector<std::string> expected = ShortNames(hosts);
    ExpectTheSameShortNamesInAnyOrder(hosts, expected, 7);
    std::set<std::string> unique(expected.begin(), expected.end());
    EXPECT_EQ(unique.size(), hosts.size());
}

TEST(ShortNames, StemsThatRunOutOfOneDigitShareTheTwoDigitNumbersInByteOrder)
{
    // Twelve names of each of two stems run out of "~1".."~9" (less the
    // kept ones) and go on to "LONGF~NN.TXT", whose numbers both draw on:
    // which gets which is the byte order of all of them, however the
    // folder is read. A third stem never gets that far.
    std::vector<std::string> hosts;
    char name[32];
    for (int i = 0; i < 12; ++i) {
        snprintf(name, sizeof name, "longfilename%02d.txt", i);
        hosts.push_back(name);
        snprintf(name, sizeof name, "longfxname%02d.txt", i);
        hosts.push_back(name);
    }
    for (int i = 0; i < 5; ++i) {
        snprintf(name, sizeof name, "longfoname%02d.txt", i);
        hosts.push_back(name);
    }
    hosts.push_back("LONGF~11.TXT");
    hosts.push_back("longfi~3.txt");
    std::vector<std::string> expected = ShortNames(hosts);
    struct Case {
        const char* host;
        const char* shortName;
    };
    const Case cases[] = {
        {"longfilename00.txt", "LONGFI~1.TXT"}, {"longfilename02.txt", "LONGFI~4.TXT"},
        {"longfilename07.txt", "LONGFI~9.TXT"}, {"longfilename08.txt", "LONGF~10.TXT"},
        {"longfilename09.txt", "LONGF~12.TXT"}, {"longfilename11.txt", "LONGF~14.TXT"},
        {"longfxname00.txt", "LONGFX~1.TXT"},   {"longfxname08.txt", "LONGFX~9.TXT"},
        {"longfxname09.txt", "LONGF~15.TXT"},   {"longfxname11.txt", "LONGF~17.TXT"},
        {"longfoname04.txt", "LONGFO~5.TXT"},   {"LONGF~11.TXT", "LONGF~11.TXT"},
    };
    for (const Case& c : cases) {
        size_t at = static_cast<size_t>(std::find(hosts.begin(), hosts.end(), c.host) - hosts.begin());
        ASSERT_LT(at, hosts.size());
        EXPECT_EQ(expected[at], c.shortName) << c.host;
    }
    ExpectTheSameShortNamesInAnyOrder(hosts, expected, 11);
}

TEST(ShortNames, AFolderOfManyClashingNamesStaysUnique)
{
    std::vector<std::string> hosts;
    for (int i = 0; i < 60000; ++i) {
        char name[32];
        snprintf(name, sizeof name, "longfilename%05d.txt", i);
        hosts.push_back(name);
    }
    // Names that take numbers the generated ones would otherwise use.
    hosts.push_back("LONGF~10.TXT");
    hosts.push_back("lo~50000.txt");
    std::vector<std::string> shortNames = ShortNames(hosts);
    // Numbering goes on from where the stem left off rather than from 1.
    EXPECT_LE(host_drive::AliasesTried(), 60000u + 2u);
    std::set<std::string> unique(shortNames.begin(), shortNames.end());
    EXPECT_EQ(unique.size(), hosts.size());
    for (auto& name : shortNames)
        EXPECT_LE(name.size(), 12u);
    EXPECT_EQ(shortNames[0], "LONGFI~1.TXT");
    EXPECT_EQ(shortNames[8], "LONGFI~9.TXT");
    EXPECT_EQ(shortNames[9], "LONGF~11.TXT");
    EXPECT_EQ(shortNames[98], "LONG~100.TXT");
    EXPECT_EQ(shortNames[49997], "LO~49999.TXT");
    EXPECT_EQ(shortNames[49998], "LO~50001.TXT");
    EXPECT_EQ(shortNames[59999], "LO~60002.TXT");
    EXPECT_EQ(shortNames[60000], "LONGF~10.TXT");
    EXPECT_EQ(shortNames[60001], "LO~50000.TXT");
}

TEST(ShortNames, LookUpByShortNameIgnoringCaseOrByExactHostName)
{
    host_drive::NameTable table;
    for (const char* name : {"Long Folder", "readme.txt", "Makefile", "makefile"})
        host_drive::AddName(&table, name, strlen(name));
    host_drive::AssignShortNames(&table);
    EXPECT_EQ(host_drive::FindShortName(table, "longfo~1"), 0);
    EXPECT_EQ(host_drive::FindShortName(table, "README.TXT"), 1);
    EXPECT_EQ(host_drive::FindShortName(table, "ReadMe.Txt"), 1);
    EXPECT_EQ(host_drive::FindShortName(table, "makefile"), -1);
    EXPECT_EQ(host_drive::FindShortName(table, "MAKEFI~2"), 3);
    EXPECT_EQ(host_drive::FindHostName(table, "Makefile"), 2);
    EXPECT_EQ(host_drive::FindHostName(table, "makefile"), 3);
    EXPECT_EQ(host_drive::FindHostName(table, "MAKEFILE"), -1);
    EXPECT_EQ(host_drive::FindHostName(table, "long folder"), -1);
}

TEST(ShortNames, InTheCodePageCountBytesAndNeverSplitACharacter)
{
    struct Case {
        const char* host;
        const char* shortName;  // in UTF-8, as the table holds it in code page 932
    };
    const Case cases[] = {
        {"日本.txt", "日本.TXT"},                      // a valid 8.3 name in the code page is kept
        {"abcdef日.txt", "ABCDEF日.TXT"},              // eight bytes
        {"abcdefg日.txt", "ABCDEF~1.TXT"},             // nine
        {"a.日", "A.日"},                              // an extension of two bytes
        {"a.日本", "A~1.日"},                          // four: the second character does not fit
        {"ﾃｽﾄﾌｧｲﾙ1.txt", "ﾃｽﾄﾌｧｲﾙ1.TXT"},              // half-width katakana are one byte each
        {"ﾃｽﾄﾌｧｲﾙ12.txt", "ﾃｽﾄﾌｧｲ~1.TXT"},
        {"日本語のファイル.txt", "日本語~1.TXT"},      // too long in the code page
        {"ファイル名", "ファイ~1"},                    // five characters, ten bytes
        {"aファイル名", "Aファ~1"},                    // the third character would pass six bytes
        {"abcde日本.txt", "ABCDE~1.TXT"},
        {"表.txt", "表.TXT"},                          // a second byte that is a backslash
        {"ヂa.txt", "ヂA.TXT"},                        // a second byte that is a lower-case letter
        {"é.txt", "_~1.TXT"},                          // characters the code page lacks
        {"漢é字.c", "漢_字~1.C"},
        {"¥100.txt", "_100~1.TXT"},                    // the yen sign is not the backslash
        {"x‾", "X_~1"},                                // nor the overline the tilde
    };
    std::vector<std::string> hosts;
    for (auto& c : cases)
        hosts.push_back(c.host);
    std::vector<std::string> shortNames = ShortNames(hosts);
    for (size_t i = 0; i < hosts.size(); ++i)
        EXPECT_EQ(shortNames[i], Sjis(cases[i].shortName)) << "host name " << cases[i].host;
    // The second bytes stay as they were: not folded, not taken for separators.
    EXPECT_EQ(shortNames[11], "\x95\x5c.TXT");
    EXPECT_EQ(shortNames[12], "\x83\x61" "A.TXT");
}

TEST(ShortNames, ANumberOfTwoDigitsCutsBeforeADoubleByteCharacter)
{
    std::vector<std::string> hosts;
    for (int i = 0; i < 10; ++i)
        hosts.push_back("漢字漢字漢字" + std::to_string(i) + ".txt");
    for (int i = 0; i < 10; ++i)
        hosts.push_back("ﾃｽﾄﾌｧｲﾙ" + std::to_string(i) + "0.txt");
    std::vector<std::string> shortNames = ShortNames(hosts);
    EXPECT_EQ(shortNames[0], Sjis("漢字漢~1.TXT"));
    EXPECT_EQ(shortNames[8], Sjis("漢字漢~9.TXT"));
    EXPECT_EQ(shortNames[9], Sjis("漢字~10.TXT"));   // not five bytes: 漢 would be split
    EXPECT_EQ(shortNames[19], Sjis("ﾃｽﾄﾌｧ~10.TXT"));  // five single bytes
}

TEST(ShortNames, LookUpFoldsOnlyTheSingleByteLetters)
{
    host_drive::UseHostCharset("UTF-8");
    host_drive::NameTable table;
    for (const char* name : {"ヂa.txt", "アa.txt", "ｱa.txt", "日本語のファイル.txt"})
        host_drive::AddName(&table, name, strlen(name));
    host_drive::AssignShortNames(&table);
    EXPECT_EQ(host_drive::FindShortName(table, Sjis("ヂa.TXT").c_str()), 0);
    EXPECT_EQ(host_drive::FindShortName(table, Sjis("アA.txt").c_str()), 1);
    EXPECT_EQ(host_drive::FindShortName(table, Sjis("ｱA.txt").c_str()), 2);
    EXPECT_EQ(host_drive::FindShortName(table, Sjis("日本語~1.txt").c_str()), 3);
    // ア is 0x83 0x41 and ヂ 0x83 0x61: folding the second byte would mix them up.
    EXPECT_EQ(host_drive::FindShortName(table, "\x83\x41\x41.TXT"), 1);
    EXPECT_EQ(host_drive::FindShortName(table, "\x83\x61\x41.TXT"), 0);
    EXPECT_EQ(host_drive::FindShortName(table, "\x83\x41\x41\x41.TXT"), -1);
}

TEST(CodePage, HostNamesConvertBothWays)
{
    host_drive::UseHostCharset("UTF-8");
    EXPECT_TRUE(host_drive::ConvertsNames());
    std::string converted;
    const char* ascii = "readme.txt";
    EXPECT_EQ(host_drive::HostToDosName(ascii, &converted), ascii);  // ASCII is taken as it is
    struct Case {
        std::string host;
        std::string dos;
    };
    const std::string missing(1, static_cast<char>(host_drive::MissingCharacter));
    const Case cases[] = {
        {"日本.txt", "\x93\xfa\x96\x7b.txt"},
        {"ソ", "\x83\x5c"},
        {"ｱ", "\xb1"},
        {"caf\xc3\xa9", "caf" + missing},
        {"\xc2\xa5", missing},             // the yen sign
        {"a\xff\xfe" "b", "a" + missing + missing + "b"},  // bytes that are no UTF-8
    };
    for (auto& c : cases) {
        EXPECT_EQ(std::string(host_drive::HostToDosName(c.host.c_str(), &converted)), c.dos) << c.host;
        std::string back;
        host_drive::DosToHostName(c.dos.c_str(), &back);
        EXPECT_EQ(back, c.dos.find(missing) == std::string::npos ? c.host : "") << c.host;
    }
    // Code page 932 under its names, and no conversion: bytes pass through.
    for (const char* none : std::initializer_list<const char*>{"CP932", "SHIFT_JIS", "Windows-31J", "sjis", nullptr}) {
        host_drive::UseHostCharset(none);
        EXPECT_FALSE(host_drive::ConvertsNames());
        EXPECT_STREQ(host_drive::HostToDosName("日本", &converted), "日本");
    }
    // A set iconv does not know: bytes pass through too.
    host_drive::UseHostCharset("NO-SUCH-CHARSET");
    EXPECT_STREQ(host_drive::HostToDosName("日本", &converted), "日本");
    EXPECT_FALSE(host_drive::ConvertsNames());
}

TEST(CodePage, ArgumentsBecomeCodePageText)
{
    host_drive::UseHostCharset("UTF-8");
    char program[] = "dirlist";
    char japanese[] = "日本語\\*.*";
    char plain[] = "-l";
    char bytes[] = "\x83\x5c";  // no UTF-8: taken for code-page text as it is
    char* vector[] = {program, japanese, plain, bytes, nullptr};
    int count = 4;
    char** arguments = vector;
    host_drive::ConvertArguments(&count, &arguments);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(arguments[0], program);
    EXPECT_EQ(std::string(arguments[1]), Sjis("日本語\\*.*"));
    EXPECT_EQ(arguments[2], plain);
    EXPECT_EQ(arguments[3], bytes);
    EXPECT_EQ(arguments[4], nullptr);
}

// ---- Entries ------------------------------------------------------------

TEST_F(HostDrive, FolderEntriesCarryTheirShortNames)
{
    Folder("dir");
    for (const char* name : {"readme.txt", "longfilename.txt", "my file.txt", "Makefile", "makefile"})
        File(std::string("dir/") + name);
    Start({{'C', ""}});
    std::vector<std::string> names = Names(List("C:\\DIR\\*.*"));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "LONGFI~1.TXT", "MAKEFI~1", "MAKEFI~2", "MYFILE~1.TXT",
                                               "README.TXT"}));
}

TEST_F(HostDrive, AttributesFollowTheHostEntry)
{
    Folder("sub");
    File("plain.txt", 3);
    File(".hidden");
    File("locked.txt");
    fs::permissions(Path("locked.txt"), fs::perms::owner_read | fs::perms::group_read);
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
    fs::create_symlink("nowhere", Path("dangling"));
    fs::create_symlink("plain.txt", Path("tofile"));
    fs::create_symlink("sub", Path("tofolder"));
    Folder(".git");
    Start({{'C', ""}});
    std::vector<Found> all = List("C:\\*.*", 0x16);
    struct Case {
        const char* name;
        uint8_t attribute;
    };
    for (auto [name, attribute] : {Case{"SUB", 0x10}, Case{"PLAIN.TXT", 0x20}, Case{"HIDDEN~1", 0x22},
                                   Case{"LOCKED.TXT", 0x21}, Case{"PIPE", 0x04}, Case{"DANGLING", 0x04},
                                   Case{"TOFILE", 0x20}, Case{"TOFOLDER", 0x10}, Case{"GIT~1", 0x12}}) {
        const Found* entry = Entry(all, name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->attribute, attribute) << name;
    }
    EXPECT_EQ(Entry(all, "TOFILE")->size, 3u);
    EXPECT_EQ(all.size(), 9u);  // a drive root has no "." or ".."
}

TEST_F(HostDrive, ALinkBackToAFolderOnItsOwnPathIsNoFolder)
{
    Folder("a/b");
    Folder("elsewhere");
    Folder("x");
    Folder("y");
    fs::create_symlink(".", Path("a/self"));
    fs::create_symlink("..", Path("a/b/up"));
    fs::create_symlink("../../elsewhere", Path("a/b/side"));
    fs::create_symlink("../y", Path("x/toy"));
    fs::create_symlink("../x", Path("y/tox"));
    Start({{'C', ""}});
    struct Case {
        const char* pattern;
        uint8_t attribute;
    };
    const Case cases[] = {
        {"C:\\A\\SELF", 0x04},
        {"C:\\A\\B\\UP", 0x04},
        {"C:\\A\\B\\SIDE", 0x10},
        {"C:\\Y\\TOX", 0x10},        // x is not on the path of y
        {"C:\\X\\TOY\\TOX", 0x04},   // but it is on the path of x\toy
    };
    for (auto& c : cases) {
        std::vector<Found> found = List(c.pattern, 0x16);
        ASSERT_EQ(found.size(), 1u) << c.pattern;
        EXPECT_EQ(found[0].attribute, c.attribute) << c.pattern;
    }
    // Such a link still leads where it points when it is named; there a
    // itself and b, both on the path walked, are no folders either.
    std::vector<Found> up = List("C:\\A\\B\\UP\\*.*", 0x16);
    std::vector<std::string> names = Names(up);
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names, (std::vector<std::string>{".", "..", "B", "SELF"}));
    EXPECT_EQ(Entry(up, "B")->attribute, 0x04);
}

TEST_F(HostDrive, AFolderOfATreeThatHasGoneReadsAsEmptyAndMissesEntries)
{
    Folder("gone");
    Folder("nowfile");
    Folder("outer/inner");
    Start({{'C', ""}});
    ASSERT_EQ(Names(List("C:\\OUTER\\*.*", 0x10)), (std::vector<std::string>{".", "..", "INNER"}));
    fs::remove(Path("gone"));
    fs::remove(Path("nowfile"));
    File("nowfile");
    fs::remove_all(Path("outer"));

    // Typed, such paths name nothing, and nothing was missed.
    for (const char* pattern : {"C:\\GONE\\*.*", "C:\\NOWFILE\\*.*", "C:\\OUTER\\INNER\\*.*"})
        EXPECT_EQ(List(pattern, 0x10).size(), 0u) << pattern;
    EXPECT_FALSE(EntriesWereMissed());

    // A tree listed them as folders a moment ago: they read as empty ones,
    // dated as early as DOS can when they have no status left.
    SetTreeReading(true);
    for (const char* pattern : {"C:\\GONE\\*.*", "C:\\NOWFILE\\*.*", "C:\\OUTER\\INNER\\*.*"})
        EXPECT_EQ(Names(List(pattern, 0x10)), (std::vector<std::string>{".", ".."})) << pattern;
    EXPECT_EQ(List("C:\\GONE\\*.*", 0x10)[0].date, PackDate(1980, 1, 1));
    SetTreeReading(false);
    EXPECT_TRUE(EntriesWereMissed());
    Start({{'C', ""}});
    EXPECT_FALSE(EntriesWereMissed());  // a new start forgets
}

TEST_F(HostDrive, TheMaskLetsHiddenSystemAndFoldersThroughOnlyWhenAsked)
{
    Folder("sub");
    File("plain.txt");
    File(".hidden");
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
    Start({{'C', ""}});
    struct Case {
        uint16_t mask;
        std::vector<std::string> names;
    };
    for (auto& [mask, expected] : {Case{0x00, {"PLAIN.TXT"}}, Case{0x10, {"PLAIN.TXT", "SUB"}},
                                   Case{0x02, {"HIDDEN~1", "PLAIN.TXT"}}, Case{0x04, {"PIPE", "PLAIN.TXT"}},
                                   Case{0x1E, {"HIDDEN~1", "PIPE", "PLAIN.TXT", "SUB"}}}) {
        std::vector<std::string> names = Names(List("C:\\*.*", mask));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, expected) << "mask " << mask;
    }
}

TEST_F(HostDrive, SizesAreZeroForFoldersAndClampedTo32Bits)
{
    Folder("sub");
    File("small.dat", 1234);
    {
        int fd = open(Path("huge.dat").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 5LL << 30), 0);  // sparse: 5 GiB, no blocks
        close(fd);
    }
    Start({{'C', ""}});
    std::vector<Found> all = List("C:\\*.*", 0x10);
    EXPECT_EQ(Entry(all, "SUB")->size, 0u);
    EXPECT_EQ(Entry(all, "SMALL.DAT")->size, 1234u);
    EXPECT_EQ(Entry(all, "HUGE.DAT")->size, 4294967295u);
}

TEST_F(HostDrive, DatesArePackedInLocalTimeAndClamped)
{
    struct Case {
        const char* zone;
        time_t when;
        uint16_t date;
        uint16_t time;
    };
    const Case cases[] = {
        {"UTC0", 763049107, PackDate(1994, 3, 7), PackTime(14, 5, 6)},    // 1994-03-07 14:05:07 UTC
        {"JST-9", 763049107, PackDate(1994, 3, 7), PackTime(23, 5, 6)},   // the same moment in Tokyo
        {"JST-9", 763070707, PackDate(1994, 3, 8), PackTime(5, 5, 6)},    // past midnight there
        {"UTC0", 315532800, PackDate(1980, 1, 1), PackTime(0, 0, 0)},     // the first DOS moment
        {"UTC0", 315532799, PackDate(1980, 1, 1), PackTime(0, 0, 0)},     // a second before it
        {"UTC0", 0, PackDate(1980, 1, 1), PackTime(0, 0, 0)},
        {"UTC0", -86400 * 365, PackDate(1980, 1, 1), PackTime(0, 0, 0)},
        {"UTC0", 4354819199, PackDate(2107, 12, 31), PackTime(23, 59, 58)},  // the last DOS second
        {"UTC0", 4354819200, PackDate(2107, 12, 31), PackTime(23, 59, 58)},  // 2108-01-01
        {"UTC0", 7258118400, PackDate(2107, 12, 31), PackTime(23, 59, 58)},  // 2200-01-01
    };
    File("stamp");
    for (auto& c : cases) {
        setenv("TZ", c.zone, 1);
        tzset();
        SetTime("stamp", c.when);
        Start({{'C', ""}});
        std::vector<Found> all = List("C:\\STAMP");
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].date, c.date) << c.zone << " " << c.when;
        EXPECT_EQ(all[0].time, c.time) << c.zone << " " << c.when;
    }
}

// The local time of many moments in one folder, so that a listing sees
// the same days again: every five hours and a second through a year, with
// the days on which daylight time begins and ends, in zones whose offsets
// change by hours or by minutes and seconds, and a zone of fixed offset.
TEST_F(HostDrive, DatesFollowTheZoneAcrossItsChangesOfOffset)
{
    const time_t start = 1704067200;  // 2024-01-01 00:00:00 UTC
    std::vector<time_t> moments;
    for (time_t when = start - 86400; when < start + 367 * 86400; when += 5 * 3600 + 1)
        moments.push_back(when);
    for (size_t i = 0; i < moments.size(); ++i) {
        File("f" + std::to_string(i));
        SetTime("f" + std::to_string(i), moments[i]);
    }
    for (const char* zone : {"CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0",
                             "XXX-3:30YYY-4:45:17,J60/1:17:33,J300/23:59:59", "JST-9"}) {
        setenv("TZ", zone, 1);
        tzset();
        Start({{'C', ""}});
        std::vector<Found> all = List("C:\\*.*");
        ASSERT_EQ(all.size(), moments.size());
        for (const Found& found : all) {
            time_t when = moments[std::stoul(found.name.substr(1))];
            struct tm local;
            ASSERT_NE(localtime_r(&when, &local), nullptr);
            EXPECT_EQ(found.date, PackDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)) << zone << " " << when;
            EXPECT_EQ(found.time, PackTime(local.tm_hour, local.tm_min, local.tm_sec)) << zone << " " << when;
        }
    }
}

TEST_F(HostDrive, ASubfolderGivesDotAndDotDotFirstWithItsOwnDate)
{
    Folder("sub/inner");
    File("sub/a.txt");
    SetTime("sub/inner", 400000000);
    SetTime("sub", 763049107);
    Start({{'C', ""}});
    std::vector<Found> all = List("C:\\SUB\\*.*", 0x10);
    ASSERT_EQ(all.size(), 4u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(all[i].name, i == 0 ? "." : "..");
        EXPECT_EQ(all[i].attribute, 0x10);
        EXPECT_EQ(all[i].size, 0u);
        EXPECT_EQ(all[i].date, PackDate(1994, 3, 7));
        EXPECT_EQ(all[i].time, PackTime(14, 5, 6));
    }
    // Without the folder bit in the mask they are not given.
    EXPECT_EQ(Names(List("C:\\SUB\\*.*", 0)), (std::vector<std::string>{"A.TXT"}));
    EXPECT_EQ(Names(List("C:\\SUB\\..", 0x10)), (std::vector<std::string>{".."}));
}

TEST_F(HostDrive, EntriesComeInTheFolderOwnOrder)
{
    for (int i = 0; i < 40; ++i)
        File("f" + std::to_string(i * 7919 % 100));
    Start({{'C', ""}});
    std::vector<std::string> expected;
    DIR* folder = opendir(root.c_str());
    while (struct dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.')
            expected.push_back(std::string(entry->d_name).substr(0, 1) == "f" ? "F" + std::string(entry->d_name + 1)
                                                                              : entry->d_name);
    closedir(folder);
    EXPECT_EQ(Names(List("C:\\*.*")), expected);
}

TEST_F(HostDrive, WildcardsMatchTheShortNames)
{
    for (const char* name : {"a.c", "b.c", "ab.h", "readme", "longfilename.txt", "notes.TXT", "x.cpp"})
        File(name);
    Start({{'C', ""}});
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"C:\\*.*", {"A.C", "AB.H", "B.C", "LONGFI~1.TXT", "NOTES.TXT", "README", "X.CPP"}},
        {"C:\\*.txt", {"LONGFI~1.TXT", "NOTES.TXT"}},
        {"C:\\?.C", {"A.C", "B.C"}},
        {"C:\\*", {"README"}},
        {"C:\\a*.?", {"A.C", "AB.H"}},
        {"C:\\LONG*.*", {"LONGFI~1.TXT"}},
        {"C:\\*.CP?", {"X.CPP"}},
        {"C:\\*.xyz", {}},
    };
    for (auto& c : cases) {
        std::vector<std::string> names = Names(List(c.pattern));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names) << c.pattern;
    }
    int status = 0;
    List("C:\\*.xyz", 0x16, &status);
    EXPECT_EQ(status, DosNoMoreFiles);
}

// A last component without wildcards is looked up in the folder's indexes,
// not matched against every name: what it finds is what a pass over the
// whole folder finds, the entry whose host name it is, byte for byte,
// alone, or else every entry whose short name it matches by the DOS rules.
TEST_F(HostDrive, ANameWithoutWildcardsFindsWhatAPassOverTheFolderFinds)
{
    const std::vector<std::string> hostNames = {
        "Makefile", "makefile", "longnamefile.txt", "LONGNAME.TXT", "a.b.c", "ab", "my file.html",
        "x.tar.gz", "abcdefgh.ijk", "ABCDEFGHI", "abc~1.txt", "LONGNA~1.TXT", ".hidden", "noext.",
        "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab.txt",
        "\xe5\x90\x8d\xe5\x89\x8d.c"};
    for (auto& name : hostNames)
        File(name);
    std::vector<std::string> shortNames = ShortNames(hostNames);
    Start({{'C', ""}});
    std::vector<std::string> components = {"ABCDEFGHIJ", "abcdefgh.ijkl", "a.b", "a.b.c.d", "longna~1.txt",
                                           "nothing", "ab   .c", "ab.", "x.tar", "myfile~1.htm", ".", "..",
                                           "abcdefg\x93\xfa", "\x93\xfa\x96{\x8c\xea~1.txt"};
    for (size_t i = 0; i < hostNames.size(); ++i) {
        std::string lower = shortNames[i];
        for (char& c : lower)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        for (const std::string& component : {hostNames[i], hostNames[i] + "x", hostNames[i].substr(0, 8),
                                             shortNames[i], lower, shortNames[i] + "x"})
            if (component.find_first_of("?*") == std::string::npos && component.find('\xe6') == std::string::npos
                && component.find('\xe5') == std::string::npos)
                components.push_back(component);
    }
    for (const std::string& component : components) {
        std::vector<std::string> expected;
        auto exact = std::find(hostNames.begin(), hostNames.end(), component);
        if (exact != hostNames.end()) {
            expected.push_back(shortNames[static_cast<size_t>(exact - hostNames.begin())]);
        } else {
            for (const std::string& shortName : shortNames)
                if (MatchesPattern(component.c_str(), shortName.c_str()))
                    expected.push_back(shortName);
        }
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> names = Names(List(("C:\\" + component).c_str()));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, expected) << component;
    }
}

TEST_F(HostDrive, PathsResolveByShortNameOrExactHostName)
{
    Folder("Long Folder/deeper level");
    File("Long Folder/deeper level/longfilename.txt");
    File("Long Folder/file.c");
    File("plain.txt");
    Start({{'C', ""}});
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
        int status;
    };
    const Case cases[] = {
        {"C:\\LONGFO~1\\*.C", {"FILE.C"}, 0},
        {"c:\\longfo~1\\file.c", {"FILE.C"}, 0},
        {"C:\\Long Folder\\*.c", {"FILE.C"}, 0},
        {"C:/Long Folder/DEEPER~1/*.*", {".", "..", "LONGFI~1.TXT"}, 0},
        {"C:\\LONGFO~1\\deeper level\\longfilename.txt", {"LONGFI~1.TXT"}, 0},  // last component by host name
        {"C:\\long folder\\*.*", {}, DosPathNotFound},  // host names match exactly only
        {"C:\\NOSUCH\\*.*", {}, DosPathNotFound},
        {"C:\\PLAIN.TXT\\*.*", {}, DosPathNotFound},  // a file is no folder
        {"C:\\LONGFO~1\\", {}, DosPathNotFound},      // no last component to match
        {"C:\\LONGFO~1\\nothing", {}, DosNoMoreFiles},
    };
    for (auto& c : cases) {
        int status = -1;
        std::vector<std::string> names = Names(List(c.pattern, 0x16, &status));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names) << c.pattern;
        EXPECT_EQ(status, c.status) << c.pattern;
    }
}

TEST_F(HostDrive, TwoSearchesRunSideBySideAndEndAfterTheLast)
{
    Folder("one");
    Folder("two");
    File("one/a");
    File("one/b");
    File("two/c");
    Start({{'C', ""}});
    FindRecord first, second;
    ASSERT_EQ(FindFirst("C:\\ONE\\*.*", 0, &first), 0);
    ASSERT_EQ(FindFirst("C:\\TWO\\*.*", 0, &second), 0);
    EXPECT_STREQ(second.name, "C");
    std::string seen = first.name;
    EXPECT_NE(FindNext(&second), 0);
    ASSERT_EQ(FindNext(&first), 0);
    seen += first.name;
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, "AB");
    EXPECT_NE(FindNext(&first), 0);
    EXPECT_NE(FindNext(&first), 0);  // an ended search stays ended
}

// ---- Drives -------------------------------------------------------------

TEST_F(HostDrive, DrivesAreTheMappedFoldersAndOthersAreInvalid)
{
    Folder("c/Program Files");
    Folder("d");
    File("d/data.bin");
    Start({{'C', "c"}, {'D', "d"}});
    EXPECT_EQ(Names(List("C:\\*.*", 0x10)), (std::vector<std::string>{"PROGRA~1"}));
    EXPECT_EQ(Names(List("d:\\*.*")), (std::vector<std::string>{"DATA.BIN"}));
    int status = 0;
    List("E:\\*.*", 0x16, &status);
    EXPECT_EQ(status, DosPathNotFound);
    DriveInfo info;
    EXPECT_NE(GetDiskFreeSpace(5, &info), 0);
    EXPECT_NE(GetDiskFreeSpace(27, &info), 0);
    EXPECT_EQ(CurrentDirectory(5), "<invalid>");
    EXPECT_EQ(Full("E:x"), "<fails>");
    EXPECT_EQ(Full("E:\\x"), "E:\\x");  // an absolute path needs no current directory
}

TEST_F(HostDrive, EmptyVariablesMapNothingAndRelativeOnesCountFromTheWorkingFolder)
{
    Folder("d/inner");
    fs::current_path(root);
    setenv("DIRLIST_DRIVE_C", "", 1);
    setenv("DIRLIST_DRIVE_D", "d", 1);
    setenv("DIRLIST_DRIVE_E", "", 1);
    StartPlatform(nullptr, nullptr);
    EXPECT_EQ(List("C:\\TMP", 0x10).size(), 1u);  // C: is the host root still
    EXPECT_EQ(Names(List("D:\\*.*", 0x10)), (std::vector<std::string>{"INNER"}));
    DriveInfo info;
    EXPECT_NE(GetDiskFreeSpace(5, &info), 0);
}

TEST_F(HostDrive, CIsTheHostRootUnlessMapped)
{
    Start({});
    struct stat status;
    ASSERT_EQ(stat("/tmp", &status), 0);
    std::vector<Found> all = List("C:\\TMP", 0x10);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].attribute & 0x10, 0x10);
    // The fixture's own folder, from the root down.
    EXPECT_EQ(GetCurrentDrive(), 3);
    std::string current = CurrentDirectory(0);
    EXPECT_EQ(current.substr(0, 4), "TMP\\");
    std::vector<std::string> here = Names(List((std::string("C:\\") + current + "\\*.*").c_str(), 0x10));
    EXPECT_EQ(here, (std::vector<std::string>{".", ".."}));
}

TEST_F(HostDrive, TheCurrentDirectoryIsTheWorkingFolderInShortNames)
{
    Folder("c/Long Folder/sub");
    Folder("d");
    Folder("e/Work Area");
    Folder("elsewhere");
    struct Case {
        std::vector<std::pair<char, std::string>> mapping;
        std::string working;
        uint8_t drive;                    // the current drive
        std::vector<std::string> folders;  // current directory of A: to F:
    };
    const std::string invalid = "<invalid>";
    const Case cases[] = {
        // C: holds the working folder.
        {{{'C', "c"}, {'D', "d"}}, "c/Long Folder/sub", 3, {invalid, invalid, "LONGFO~1\\SUB", "", invalid, invalid}},
        // C: does not; the first drive that does is current.
        {{{'C', "c"}, {'E', "e"}, {'F', "e/Work Area"}}, "e/Work Area", 5, {invalid, invalid, "", invalid, "WORKAR~1", ""}},
        // C: wins over a letter before it.
        {{{'A', "c"}, {'C', "c/Long Folder"}}, "c/Long Folder/sub", 3, {"LONGFO~1\\SUB", invalid, "SUB", invalid, invalid, invalid}},
        // No drive holds it: C:, at its root.
        {{{'C', "c"}, {'D', "d"}}, "elsewhere", 3, {invalid, invalid, "", "", invalid, invalid}},
        // C: names no folder, so it is no drive; the first mapped one is current.
        {{{'C', "missing"}, {'D', "d"}}, "elsewhere", 4, {invalid, invalid, invalid, "", invalid, invalid}},
    };
    for (auto& c : cases) {
        Start(c.mapping, c.working);
        EXPECT_EQ(GetCurrentDrive(), c.drive) << c.working;
        for (uint8_t drive = 1; drive <= 6; ++drive)
            EXPECT_EQ(CurrentDirectory(drive), c.folders[drive - 1]) << c.working << " drive " << int(drive);
        EXPECT_EQ(CurrentDirectory(0), c.folders[c.drive - 1]);
    }
}

TEST_F(HostDrive, RelativePathsResolveAgainstTheCurrentDirectory)
{
    Folder("Long Folder/sub");
    File("Long Folder/sub/x.c");
    File("top.c");
    Start({{'C', ""}}, "Long Folder/sub");
    EXPECT_EQ(Full("x.c"), "C:\\LONGFO~1\\SUB\\x.c");
    EXPECT_EQ(Full("..\\..\\top.c"), "C:\\top.c");
    EXPECT_EQ(Full("..\\..\\.."), "<fails>");  // no climbing above the drive's root
    EXPECT_EQ(Names(List("*.*", 0)), (std::vector<std::string>{"X.C"}));
    EXPECT_EQ(Names(List("..\\..\\*.c", 0)), (std::vector<std::string>{"TOP.C"}));
    Start({{'C', ""}});
    EXPECT_EQ(Full(".."), "<fails>");
}

TEST_F(HostDrive, ALinkedDriveFolderStillHoldsTheWorkingFolder)
{
    Folder("real/sub");
    fs::create_symlink("real", Path("link"));
    Start({{'C', "link"}}, "real/sub");
    EXPECT_EQ(CurrentDirectory(3), "SUB");
}

TEST_F(HostDrive, DiskGeometryComesFromTheDriveFileSystem)
{
    Folder("d");
    Start({{'D', "d"}});
    struct statvfs status;
    ASSERT_EQ(statvfs(Path("d").c_str(), &status), 0);
    DriveInfo info;
    ASSERT_EQ(GetDiskFreeSpace(4, &info), 0);
    EXPECT_EQ(info.bytesPerSector, 512);
    EXPECT_EQ(info.sectorsPerCluster, std::max<unsigned long>(status.f_frsize / 512, 1));
    EXPECT_GT(info.totalClusters, 0);
    EXPECT_LE(info.freeClusters, info.totalClusters);
    DriveInfo current, c;
    ASSERT_EQ(GetDiskFreeSpace(0, &current), 0);  // C:, the host root, holds the working folder
    ASSERT_EQ(GetDiskFreeSpace(3, &c), 0);
    EXPECT_EQ(current.sectorsPerCluster, c.sectorsPerCluster);
    EXPECT_EQ(current.totalClusters, c.totalClusters);
}

// What the terminal test and the window width say of standard output
// while it is the given descriptor.
struct OutputView {
    bool terminal;
    uint16_t columns;
};

OutputView ViewOutputAs(int descriptor)
{
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    dup2(descriptor, STDOUT_FILENO);
    OutputView view = {IsOutputTerminal(), GetWindowColumns()};
    dup2(saved, STDOUT_FILENO);
    close(saved);
    return view;
}

TEST_F(HostDrive, AnyCharacterDeviceIsATerminalAndAWindowGivesItsWidth)
{
    Start({{'C', ""}});
    int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    int device = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(device, 0);
    for (uint16_t columns : {40, 132, 0}) {
        struct winsize window = {};
        window.ws_row = 24;
        window.ws_col = columns;
        ASSERT_EQ(ioctl(device, TIOCSWINSZ, &window), 0);
        OutputView view = ViewOutputAs(device);
        EXPECT_TRUE(view.terminal);
        EXPECT_EQ(view.columns, columns);
    }
    int null = open("/dev/null", O_WRONLY);
    File("file");
    int file = open(Path("file").c_str(), O_WRONLY);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    OutputView onNull = ViewOutputAs(null);
    OutputView onFile = ViewOutputAs(file);
    OutputView onPipe = ViewOutputAs(pipeEnds[1]);
    for (int fd : {terminal, device, null, file, pipeEnds[0], pipeEnds[1]})
        close(fd);
    EXPECT_TRUE(onNull.terminal);  // a character device, as NUL is on DOS
    EXPECT_EQ(onNull.columns, 0);
    EXPECT_FALSE(onFile.terminal);
    EXPECT_EQ(onFile.columns, 0);
    EXPECT_FALSE(onPipe.terminal);
    EXPECT_EQ(onPipe.columns, 0);
}

// ---- Japanese names ---------------------------------------------------------

TEST_F(HostDrive, CodePagePathsResolveToTheirUtf8HostNames)
{
    Folder("日本語のフォルダ/ソ");
    File("日本語のフォルダ/ソ/中身.txt");
    File("日本語のフォルダ/ソ/ｶﾅ");
    setenv("LC_ALL", "C.UTF-8", 1);
    Start({{'C', ""}}, "日本語のフォルダ/ソ");
    struct Case {
        const char* pattern;  // in UTF-8, given in code page 932
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"C:\\*.*", {"日本語~1"}},
        {"C:\\日本語のフォルダ\\*.*", {".", "..", "ソ"}},             // the host name, converted back
        {"C:\\日本語~1\\ソ\\*.*", {".", "..", "ｶﾅ", "中身.TXT"}},   // ソ ends in a backslash byte
        {"c:\\日本語のフォルダ\\ソ\\中身.txt", {"中身.TXT"}},
        {"C:\\日本語~1\\ソ\\*.TXT", {"中身.TXT"}},
        {"..\\ソ\\ｶﾅ", {"ｶﾅ"}},                                      // from the current directory
        {"C:\\日本語のフォルダ\\ソフ\\*.*", {}},
    };
    for (auto& c : cases) {
        std::vector<std::string> names = Names(List(Sjis(c.pattern).c_str(), 0x10));
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected;
        for (auto& name : c.names)
            expected.push_back(Sjis(name));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << c.pattern;
    }
    EXPECT_EQ(CurrentDirectory(3), Sjis("日本語~1\\ソ"));
    EXPECT_EQ(Full(Sjis("..\\ソ\\x").c_str()), Sjis("C:\\日本語~1\\ソ\\x"));
}

TEST_F(HostDrive, AHostNameThatIsNoTextOfTheLocaleIsFoundByItsBytes)
{
    Folder("\x83\x5c");   // ソ in code-page bytes, no UTF-8
    File("\x83\x5c/in.txt");
    File("caf\xff");       // no UTF-8 either
    setenv("LC_ALL", "C.UTF-8", 1);
    Start({{'C', ""}});
    EXPECT_EQ(Names(List("C:\\\x83\x5c\\*.*", 0)), (std::vector<std::string>{"IN.TXT"}));
    EXPECT_EQ(Names(List("C:\\\x83\x5c", 0x10)), (std::vector<std::string>{"__~1"}));
    // A character the code page lacks, typed, names nothing, though it
    // stands there as the same byte.
    std::string missing(1, static_cast<char>(host_drive::MissingCharacter));
    EXPECT_EQ(Names(List(("C:\\caf" + missing).c_str(), 0)), (std::vector<std::string>{}));
    EXPECT_EQ(Names(List("C:\\CAF_~1", 0)), (std::vector<std::string>{"CAF_~1"}));
}

TEST_F(HostDrive, TheLocaleChoosesTheConversionAndTheSettingTurnsItOff)
{
    Folder("日本");
    File("日本/x");
    const std::string converted = Sjis("日本");
    struct Case {
        const char* locale;
        const char* setting;
        std::string shortName;  // of 日本, as the search gives it
        std::string typed;      // a path to the folder by its host name, as the lister would get it
        std::vector<std::string> inside;
    };
    const Case cases[] = {
        {"C.UTF-8", nullptr, converted, "C:\\" + converted + "\\*.*", {"X"}},
        {"C.UTF-8", "off", "日本", "C:\\日本\\*.*", {"X"}},  // the host bytes, as they are
        {"C.UTF-8", "OFF", "日本", "C:\\日本\\*.*", {"X"}},
        // Where the locale's set is ASCII, names are read as UTF-8 all the same.
        {"C", nullptr, converted, "C:\\" + converted + "\\*.*", {"X"}},
        {"POSIX", nullptr, converted, "C:\\" + converted + "\\*.*", {"X"}},
        // A locale the system need not have still names its character set.
        {"ja_JP.UTF-8", nullptr, converted, "C:\\" + converted + "\\*.*", {"X"}},
    };
    for (auto& c : cases) {
        setenv("LC_ALL", c.locale, 1);
        if (c.setting != nullptr)
            setenv("DIRLIST_CODEPAGE", c.setting, 1);
        else
            unsetenv("DIRLIST_CODEPAGE");
        Start({{'C', ""}});
        EXPECT_EQ(Names(List("C:\\*.*", 0x10)), (std::vector<std::string>{c.shortName})) << c.locale;
        EXPECT_EQ(Names(List(c.typed.c_str(), 0)), c.inside) << c.locale;
    }
}

// What a converting stream writes to a file, given its input in pieces,
// each written and flushed on its own.
std::string Converted(const char* charset, const std::vector<std::string>& pieces)
{
    FILE* file = tmpfile();
    FILE* stream = host_drive::OpenConvertingStream(fileno(file), charset);
    EXPECT_NE(stream, nullptr);
    for (auto& piece : pieces) {
        EXPECT_EQ(fwrite(piece.data(), 1, piece.size(), stream), piece.size());
        EXPECT_EQ(fflush(stream), 0);
    }
    EXPECT_EQ(fclose(stream), 0);
    std::string out;
    char buffer[4096];
    lseek(fileno(file), 0, SEEK_SET);
    for (ssize_t got; (got = read(fileno(file), buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(got));
    fclose(file);
    return out;
}

TEST(ConvertingStream, WritesTheHostCharacterSet)
{
    struct Case {
        const char* charset;
        std::vector<std::string> pieces;
        std::string out;
    };
    const Case cases[] = {
        {"UTF-8", {Sjis("日本語 ｶﾀｶﾅ.txt\n")}, "日本語 ｶﾀｶﾅ.txt\n"},
        {"UTF-8", {"\x83", "\x41", "\x83\x5c\x93", "\xfa\n"}, "アソ日\n"},  // characters split across writes
        {"UTF-8", {"a\x83\n"}, "a?\n"},            // a lead byte without its second byte
        {"UTF-8", {"\x83", "\n"}, "?\n"},
        {"UTF-8", {"\x85\x40|\xff|\x80\n"}, "??|?|?\n"},  // no characters of the code page
        {"ANSI_X3.4-1968", {Sjis("日本a ｱ\n")}, "????a ?\n"},  // every byte the set cannot show is a '?'
        {"UTF-8", {"\x83"}, "?"},                   // a lead byte at the very end
        {"NO-SUCH-CHARSET", {"a\x83\x41\n"}, "a\x83\x41\n"},  // a set iconv does not know: as it is
    };
    for (auto& c : cases)
        EXPECT_EQ(Converted(c.charset, c.pieces), c.out) << c.charset << " " << c.pieces[0];

    // Large writes, mixed, in pieces that split characters anywhere.
    std::string text;
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        text += Sjis("日本語ｶﾅ") + "abc\n";
        expected += "日本語ｶﾅabc\n";
    }
    std::vector<std::string> pieces;
    for (size_t at = 0, size = 1; at < text.size(); at += size, size = size * 7 % 100003 + 1)
        pieces.push_back(text.substr(at, size));
    EXPECT_EQ(Converted("UTF-8", pieces), expected);
    EXPECT_EQ(Converted("UTF-8", {text}), expected);
}

TEST(ConvertingStream, AFailedWriteIsAnErrorOfTheStream)
{
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    for (std::string text : {std::string("plain\n"), Sjis("日本\n")}) {
        FILE* stream = host_drive::OpenConvertingStream(full, "UTF-8");
        ASSERT_NE(stream, nullptr);
        fputs(text.c_str(), stream);
        EXPECT_NE(fflush(stream), 0) << text;
        EXPECT_TRUE(ferror(stream)) << text;
        fclose(stream);
    }
    close(full);
}

// Blocks taken where the compiler cannot tell that they are never used.
void* volatile takenBlock;

// Caps the address space at what the process holds now and room bytes
// more.
void LimitAddressSpace(size_t room)
{
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    struct rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + room;
    setrlimit(RLIMIT_AS, &limit);
}

// Leaves the process no room for any more memory: the address space is
// capped where it stands and the heap taken to its last small block.
void ExhaustMemory()
{
    LimitAddressSpace(0);
    for (size_t size = size_t{1} << 20; size >= 8; size /= 2)
        while ((takenBlock = malloc(size)) != nullptr) {
        }
}

const char OutOfMemoryEnd[] = "^FATAL ERROR: out of memory; failed in myMalloc\\(\\)\n$";

// The platform ends on exhausted memory by itself, needing nothing of the
// lister, in the lister's own words.
TEST(OutOfMemory, ThePlatformEndsInTheAllocationWrappersWords)
{
    EXPECT_STREQ(host_drive::OutOfMemoryText, MessageMallocFailed);
}

// The C++ library's requests for memory, made where no exception may
// leave (as none is caught in the program).
void AllocateWithoutRoom() noexcept
{
    ExhaustMemory();
    takenBlock = new char[1 << 16];
}

void ReserveMoreThanAnyHeap() noexcept
{
    std::vector<char> names;
    names.reserve(names.max_size() + size_t{1});
}

void AllocateMoreThanAnyHeap() noexcept
{
    volatile size_t count = SIZE_MAX / sizeof(int);
    takenBlock = new int[count];
}

TEST(OutOfMemory, TheLibraryRunningOutEndsAsTheAllocationWrappersDo)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizers' heap is not the C library's";
#endif
#endif
    for (void (*request)() : {AllocateWithoutRoom, ReserveMoreThanAnyHeap, AllocateMoreThanAnyHeap})
        EXPECT_EXIT(
            {
                host_drive::EndWhenMemoryRunsOut();
                request();
                exit(0);
            },
            ::testing::ExitedWithCode(1), OutOfMemoryEnd);
}

TEST(OutOfMemory, TheTerminalLibraryIsAskedOnlyWithRoomForAllItTakes)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizers need room of their own to end the program";
#endif
#endif
    EXPECT_EXIT(
        {
            LimitAddressSpace(size_t{4} << 20);
            EnsureRoomForTerminalDescription();
            exit(0);
        },
        ::testing::ExitedWithCode(0), "^$");
    EXPECT_EXIT(
        {
            LimitAddressSpace(size_t{512} << 10);
            EnsureRoomForTerminalDescription();
            exit(0);
        },
        ::testing::ExitedWithCode(1), OutOfMemoryEnd);
}

TEST(ConvertingStream, WithoutRoomItWritesWhatItHoldsThenEndsTheProgram)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizers' heap is not the C library's";
#endif
#endif
    ScratchFolder scratch;
    std::string path = scratch.Path("no_room.txt");
    const std::string opening = Sjis("日");
    const std::string text = Sjis("本語のファイル ｶﾅ\n") + "plain\n";
    // The conversion is open, but there is no room to keep the characters
    // of the text: each is converted afresh.
    EXPECT_EXIT(
        {
            int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            FILE* stream = host_drive::OpenConvertingStream(descriptor, "UTF-8");
            fputs(opening.c_str(), stream);
            fflush(stream);
            fputs(text.c_str(), stream);
            ExhaustMemory();
            fflush(stream);
            exit(0);
        },
        ::testing::ExitedWithCode(1), OutOfMemoryEnd);
    std::ifstream file(path, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "日本語のファイル ｶﾅ\nplain\n");
}

// ---- The short-name cache -------------------------------------------------

TEST_F(HostDrive, NamesTypedInOneFolderWalkItsPathOnce)
{
    // A shell's expansion of '*': every name of a folder typed in turn.
    Folder("many");
    Folder("other");
    File("other/elsewhere.txt");
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        names.push_back("file" + std::to_string(i) + ".txt");
        File("many/" + names.back());
    }
    Start({{'C', ""}});
    // The first name reads the folder, which the second walks to anew.
    ASSERT_EQ(List("C:\\MANY\\FILE0.TXT").size(), 1u);
    ASSERT_EQ(List("C:\\MANY\\FILE1.TXT").size(), 1u);
    size_t walks = host_drive::PathWalksBegun();
    for (const std::string& name : names) {
        std::vector<Found> found = List(("C:\\MANY\\" + name).c_str());
        ASSERT_EQ(found.size(), 1u) << name;
        std::string shortName = name;
        for (char& c : shortName)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(found[0].name, shortName);
    }
    EXPECT_EQ(host_drive::PathWalksBegun(), walks);
    // Another folder searched between two names of the first: each is
    // walked to again, and found where it is.
    ASSERT_EQ(List("C:\\OTHER\\ELSEWH~1.TXT").size(), 1u);
    EXPECT_EQ(List("C:\\MANY\\FILE1.TXT").size(), 1u);
    EXPECT_EQ(List("C:\\OTHER\\FILE1.TXT").size(), 0u);
    EXPECT_EQ(List("C:\\MANY\\ELSEWH~1.TXT").size(), 0u);
    EXPECT_EQ(host_drive::PathWalksBegun(), walks + 4);
}

TEST_F(HostDrive, TheCacheKeepsThePathWalkedAndStaysBounded)
{
    // A folder on the path far larger than the cache's bound on names,
    // more subfolders than its bound on tables, and a few large ones.
    Folder("wide");
    for (int i = 0; i < 20000; ++i)
        File("wide/entry" + std::to_string(i));
    for (int i = 0; i < 600; ++i) {
        Folder("wide/folder" + std::to_string(i) + "/inner");
        File("wide/folder" + std::to_string(i) + "/file");
    }
    for (int i = 0; i < 10; ++i) {
        Folder("wide/big" + std::to_string(i) + "/inner");
        for (int j = 0; j < 1000; ++j)
            File("wide/big" + std::to_string(i) + "/file" + std::to_string(j));
    }
    const size_t wideNames = 20610;
    Start({{'C', ""}});

    // The lister's order: every subfolder of a folder, then down into each.
    std::vector<Found> wide = List("C:\\WIDE\\*.*", 0x10);
    ASSERT_EQ(wide.size(), wideNames + 2);
    std::vector<std::string> subfolders;
    for (auto& entry : wide)
        if ((entry.attribute & 0x10) && entry.name[0] != '.') {
            subfolders.push_back("C:\\WIDE\\" + entry.name + "\\");
            ASSERT_GE(List((subfolders.back() + "*.*").c_str(), 0x10).size(), 4u);
        }
    ASSERT_EQ(subfolders.size(), 610u);
    size_t mostNames = 0;
    size_t mostTables = 0;
    for (auto& folder : subfolders) {
        ASSERT_EQ(List((folder + "INNER\\*.*").c_str(), 0x10).size(), 2u) << folder;
        mostNames = std::max(mostNames, host_drive::CachedNameCount());
        mostTables = std::max(mostTables, host_drive::CachedTableCount());
    }
    // The wide folder stays while it is on the path, however large; the
    // others keep within the bounds, besides the three tables of the path
    // and the folder searched.
    EXPECT_GE(mostNames, wideNames);
    EXPECT_LE(mostNames, 1 + wideNames + 1001 + host_drive::CacheMostNames);
    EXPECT_LE(mostTables, 4 + host_drive::CacheMostTables);
    // Besides the root and the wide folder, only subfolders that the
    // bounds pushed out were read again: well under one read for each.
    EXPECT_LE(host_drive::NameTableReads(), 2 + (610 - host_drive::CacheMostTables / 2));
}

}  // namespace

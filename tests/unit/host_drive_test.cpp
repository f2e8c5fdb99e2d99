// The host drive on real folders: fixture trees in a temporary folder,
// mapped as drives through the environment, read through the platform
// services the lister calls.
#include <dirent.h>
#include <fcntl.h>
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

#include "platform/host/host_drive.h"
#include "platform/memory/memory_drive.h"
#include "platform/path.h"
#include "platform/platform.h"

namespace fs = std::filesystem;
using memory_drive::PackDate;
using memory_drive::PackTime;

namespace {

// Short names the assignment gives a folder of these host names, by host name.
std::vector<std::string> ShortNames(const std::vector<std::string>& hostNames)
{
    host_drive::NameTable table;
    for (auto& name : hostNames)
        host_drive::AddName(&table, name.c_str(), name.size());
    host_drive::AssignShortNames(&table);
    std::vector<std::string> shortNames;
    for (size_t i = 0; i < hostNames.size(); ++i)
        shortNames.push_back(table.slots[i].shortName);
    return shortNames;
}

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
        {"caf\xc3\xa9.txt", "CAF__~1.TXT"},   // bytes from 0x80 up are not legal yet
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
    std::mt19937 random(7);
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
    std::set<std::string> unique(expected.begin(), expected.end());
    EXPECT_EQ(unique.size(), hosts.size());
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

}  // namespace

// The short names of a host folder: every host name gets one 8.3 name,
// unique in the folder without regard to case, found again by either
// name, and the same whatever order the folder gives its names in.
// Input: the host names of one folder, each ended by a zero byte.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "fuzz.h"
#include "platform/host/host_drive.h"

using namespace host_drive;

namespace {

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return text;
}

// Host name to short name, over a table filled in the given order.
std::map<std::string, std::string> Assign(const std::vector<std::string>& names)
{
    NameTable table;
    for (const std::string& name : names)
        AddName(&table, name.c_str(), name.size());
    AssignShortNames(&table);
    FUZZ_CHECK(table.slots.size() == names.size());
    std::map<std::string, std::string> assigned;
    std::set<std::string> taken;
    for (size_t slot = 0; slot < table.slots.size(); ++slot) {
        const char* shortName = table.slots[slot].shortName;
        FUZZ_CHECK(strlen(shortName) <= ShortNameLength && IsValidShortName(shortName));
        FUZZ_CHECK(Upper(shortName) == shortName);
        FUZZ_CHECK(taken.insert(shortName).second);
        FUZZ_CHECK(table.HostName(slot) == names[slot]);
        FUZZ_CHECK(FindShortName(table, shortName) == static_cast<long>(slot));
        std::string lower = shortName;
        for (char& c : lower)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        FUZZ_CHECK(FindShortName(table, lower.c_str()) == static_cast<long>(slot));
        FUZZ_CHECK(FindHostName(table, names[slot].c_str()) == static_cast<long>(slot));
        assigned[names[slot]] = shortName;
    }
    return assigned;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A folder's names: distinct, never "." or "..", never holding '/'.
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (std::string& name : Texts(data, size, 256))
        if (!name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos && seen.insert(name).second)
            names.push_back(name);

    std::map<std::string, std::string> forwards = Assign(names);
    std::reverse(names.begin(), names.end());
    FUZZ_CHECK(Assign(names) == forwards);

    // A valid 8.3 name that no other name equals without regard to case
    // keeps itself.
    std::map<std::string, int> folded;
    for (const std::string& name : names)
        ++folded[Upper(name)];
    for (const std::string& name : names)
        if (IsValidShortName(name.c_str()) && folded[Upper(name)] == 1)
            FUZZ_CHECK(forwards[name] == Upper(name));
    return 0;
}

// Filling a folder's name table and looking its names up. Each index is
// made at its first look-up: most folders are only listed, and a folder
// looked up by short name is seldom looked up by host name as well. Both
// are open hashes: a look-up by host name is a text typed, found or not,
// and needs no order of the names.
#include "platform/host/names/name_table.h"

#include <cstring>

#include "platform/host/code_page/code_page.h"
#include "platform/sjis.h"

namespace host_drive {

namespace {

// Upper-cases a text of at most ShortNameLength bytes into out, double-byte
// characters unchanged; false when it is longer.
bool CopyUpper(char* out, const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t length = 0;
    while (*p != 0) {
        size_t step = CharacterLength(p);
        if (length + step > ShortNameLength)
            return false;
        out[length] = static_cast<char>(step == 1 ? UpperCaseLetter(*p) : *p);
        if (step == 2)
            out[length + 1] = static_cast<char>(p[1]);
        length += step;
        p += step;
    }
    out[length] = 0;
    return true;
}

}  // namespace

void AddName(NameTable* table, const char* hostName, size_t length, uint8_t type)
{
    NameSlot slot;
    slot.type = type;
    slot.nameOffset = static_cast<uint32_t>(table->names.size());
    slot.shortName[0] = 0;
    slot.ascii = AsciiLength(reinterpret_cast<const unsigned char*>(hostName), length) == length;
    slot.mayBeLink = false;
    table->slots.push_back(slot);
    table->names.insert(table->names.end(), hostName, hostName + length);
    table->names.push_back(0);
}

void AddStoredName(NameTable* table, const char* storedName)
{
    NameSlot slot = {};
    slot.type = DT_UNKNOWN;
    strncpy(slot.shortName, storedName, ShortNameLength);
    table->slots.push_back(slot);
}

void ClearNames(NameTable* table)
{
    table->names.clear();
    table->slots.clear();
    table->byHost.clear();
    table->byShort.clear();
}

long FindShortName(const NameTable& table, const char* component)
{
    char key[ShortNameSize];
    if (!CopyUpper(key, component) || key[0] == 0)
        return -1;
    if (table.byShort.empty()) {
        table.byShort.assign(BucketCount(table.slots.size()), HashBucket{0, 0});
        for (size_t i = 0; i < table.slots.size(); ++i)
            if (table.slots[i].shortName[0] != 0)
                InsertIndex(&table.byShort, HashText(table.slots[i].shortName), static_cast<uint32_t>(i));
    }
    auto shortOf = [&table](uint32_t index) { return static_cast<const char*>(table.slots[index].shortName); };
    return FindIndex(table.byShort, HashText(key), key, shortOf);
}

long FindHostName(const NameTable& table, const char* hostName)
{
    if (table.byHost.empty()) {
        table.byHost.assign(BucketCount(table.slots.size()), HashBucket{0, 0});
        for (size_t i = 0; i < table.slots.size(); ++i)
            InsertIndex(&table.byHost, HashText(table.HostName(i)), static_cast<uint32_t>(i));
    }
    auto hostOf = [&table](uint32_t index) { return table.HostName(index); };
    return FindIndex(table.byHost, HashText(hostName), hostName, hostOf);
}

}  // namespace host_drive

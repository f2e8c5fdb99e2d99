#include "platform/host/names/typed_name.h"

#include <cstring>

#include "platform/host/code_page/arguments.h"
#include "platform/host/code_page/code_page.h"
#include "platform/host/names/name_fields.h"
#include "platform/host/names/short_names.h"
#include "platform/path.h"
#include "platform/sjis.h"

namespace host_drive {

namespace {

// Whether every place of the fields is '?', as "*.*" makes them: they
// match every name.
bool MatchesEveryName(const CompiledPattern& compiled)
{
    for (unsigned char field : compiled.fields)
        if (field != '?')
            return false;
    return true;
}

// The text DOS reads a component as, into reading: a dot at the end
// taken off unless a dot stands before it. False when what is left holds
// more than one dot, which no DOS name does.
bool ReadAsDos(const char* component, std::string* reading)
{
    reading->assign(component);
    if (IsDotName(component))
        return true;
    size_t length = reading->size();
    if (length > 1 && (*reading)[length - 1] == '.' && (*reading)[length - 2] != '.')
        reading->pop_back();
    size_t dots = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(reading->c_str()); *p != 0;
         p += CharacterLength(p))
        dots += *p == '.';
    return dots <= 1;
}

bool IsAscii(const char* text)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
        if (*p >= 0x80)
            return false;
    return true;
}

// Whether a host name is one of a typed component's spellings of it.
bool IsSpelledAs(const TypedName& typed, const char* hostName)
{
    if (!typed.hostName.empty() && typed.hostName == hostName)
        return true;
    if (typed.byBytes && strcmp(typed.text, hostName) == 0)
        return true;
    if (typed.typedHostNames != nullptr)
        for (const std::string& name : *typed.typedHostNames)
            if (name == hostName)
                return true;
    return false;
}

// The first slot, of an entry that has a DOS name, whose host name is one
// of the component's spellings; -1 when there is none.
long FindSpelledHostName(const NameTable& table, const TypedName& typed)
{
    long first = -1;
    auto take = [&table, &first](const char* name) {
        long slot = FindHostName(table, name);
        if (slot >= 0 && table.slots[static_cast<size_t>(slot)].shortName[0] != 0 && (first < 0 || slot < first))
            first = slot;
    };
    if (!typed.hostName.empty())
        take(typed.hostName.c_str());
    if (typed.byBytes)
        take(typed.text);
    if (typed.typedHostNames != nullptr)
        for (const std::string& name : *typed.typedHostNames)
            take(name.c_str());
    return first;
}

// Whether the host names of a table need looking up for a component
// without wildcards. A component that is already an 8.3 name in ASCII
// (so its own only spelling) can be the host name of no other entry than
// the one its DOS reading names, where every such host name is shown
// under itself: an entry with that host name would otherwise have it as
// its short name. So the byte-order index, which a folder walked through
// would not need, is not made for it.
bool MayNameByHostName(const NameTable& table, const TypedName& typed)
{
    return !table.fromImage && !(typed.plainShortName && table.everyValidNameKept);
}

}  // namespace

void ReadTypedName(const char* component, ComponentPlace place, TypedName* typed)
{
    typed->text = component;
    typed->hasWildcard = strpbrk(component, "?*") != nullptr;
    DosToHostName(component, &typed->hostName);
    typed->byBytes = MayNameByBytes(component, typed->hostName);
    typed->typedHostNames = TypedHostNames(component);
    typed->plainShortName = IsAscii(component) && IsValidShortName(component);
    std::string reading;
    typed->readsAsDos = ReadAsDos(component, &reading) && !(place == ComponentPlace::Folder && typed->hasWildcard);
    CompilePattern(reading.c_str(), &typed->fields);
    SpellNameFields(typed->fields.fields, typed->dosName);
}

namespace {

// Hands the slots of the entries a typed component names to take, in the
// folder's order, until take returns false.
template <class Take>
void ForEachNamed(const NameTable& table, const TypedName& typed, Take take)
{
    if (!typed.hasWildcard) {
        long slot = MayNameByHostName(table, typed) ? FindSpelledHostName(table, typed) : -1;
        if (slot < 0 && typed.readsAsDos && !table.fromImage) {
            // A host folder's short names are unique: the index finds the one.
            slot = FindShortName(table, typed.dosName);
            if (slot >= 0 && !MatchesCompiled(&typed.fields, table.slots[static_cast<size_t>(slot)].shortName))
                slot = -1;
        }
        if (slot >= 0)
            take(static_cast<uint32_t>(slot));
        // An image's names may repeat: each entry is looked at.
        if (slot >= 0 || !table.fromImage)
            return;
    }
    bool everyName = typed.readsAsDos && MatchesEveryName(typed.fields);
    bool hostNames = !table.fromImage && typed.hasWildcard;
    for (size_t i = 0; i < table.slots.size(); ++i) {
        const char* shortName = table.slots[i].shortName;
        if (shortName[0] == 0 && !table.fromImage)
            continue;
        if ((everyName || (typed.readsAsDos && MatchesCompiled(&typed.fields, shortName))
             || (hostNames && IsSpelledAs(typed, table.HostName(i))))
            && !take(static_cast<uint32_t>(i)))
            return;
    }
}

}  // namespace

void ChooseNamed(const NameTable& table, const TypedName& typed, std::vector<uint32_t>* chosen)
{
    chosen->clear();
    if (typed.hasWildcard && typed.readsAsDos && MatchesEveryName(typed.fields))
        chosen->reserve(table.slots.size());
    ForEachNamed(table, typed, [chosen](uint32_t slot) {
        chosen->push_back(slot);
        return true;
    });
}

long FirstNamed(const NameTable& table, const TypedName& typed)
{
    long first = -1;
    ForEachNamed(table, typed, [&first](uint32_t slot) {
        first = slot;
        return false;
    });
    return first;
}

bool NamesDotEntry(const TypedName& typed, const char* dots)
{
    return typed.readsAsDos && MatchesCompiled(&typed.fields, dots);
}

}  // namespace host_drive

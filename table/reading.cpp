#include "table/reading.h"

#include "platform/path.h"
#include "platform/platform.h"
#include "support/support.h"

char PatternBuffer[PathLimit];

// The path buffers of the reads: one of each, reused by every call.
static char fullPath[PathLimit];
static PathParts parts;

// Splits the full path of a path into the parts; false when it cannot be made.
static bool SplitFullPath(const char* path)
{
    return FullPath(path, fullPath, sizeof fullPath) && SplitPath(fullPath, &parts);
}

bool GetDirectoryPart(const char* path, char* buffer)
{
    return SplitFullPath(path) && JoinDirectoryPart(&parts, buffer, DirectoryPartSize);
}

bool GetProgramName(const char* path, char* buffer)
{
    if (!SplitFullPath(path) || strlen(parts.baseName) + 1 > DirectoryPartSize)
        return false;
    strcpy(buffer, parts.baseName);
    return true;
}

// Room for the first entries of a read, and the least it grows by.
enum : EntryCount { ReadingStep = 10 };

// The capacity a full table grows to (past MostTableEntries, the resize
// ends the program).
static size_t GrownCapacity(size_t capacity)
{
    size_t step = TablesGrowByHalf && capacity / 2 > ReadingStep ? capacity / 2 : static_cast<size_t>(ReadingStep);
    return capacity + step;
}

FileTable* ReadDirectory(const char* pattern, uint16_t attributeMask)
{
    // The directory part is made where the full path was: the parts hold
    // all it is made from.
    char* directoryPart = fullPath;
    if (!GetDirectoryPart(pattern, directoryPart))
        return nullptr;
    Handle<SharedString> directory = AllocateString(directoryPart);
    FileTable* table = NewFileTable(ReadingStep);

    FindRecord record;
    if (FindFirst(pattern, attributeMask, &record) != 0) {
        FreeFileTable(table);
        ReleaseString(directory);
        return nullptr;
    }
    do {
        if (table->count == table->capacity)
            table = ResizeFileTable(table, GrownCapacity(table->capacity));
        Handle<FileEntry> entry = TableEntry(table, table->count);
        Store(entry, &FileEntry::attribute, record.attribute);
        Store(entry, &FileEntry::time, record.time);
        Store(entry, &FileEntry::date, record.date);
        Store(entry, &FileEntry::size, record.size);
        Store(entry, &FileEntry::name, AllocateString(record.name));
        Store(entry, &FileEntry::directory, directory);
        AddStringUse(directory);
        Store(entry, &FileEntry::child, nullptr);
        ++table->count;
    } while (FindNext(&record) == 0);

    ReleaseString(directory);
    return table;
}

bool IsPlainName(const char* pattern)
{
    if (!SplitFullPath(pattern))
        return false;
    if (parts.extension[0] != 0 && strcmp(parts.extension, ".") != 0)
        return false;
    for (const char* c = parts.baseName; *c != 0; ++c)
        if (*c == '?' || *c == '*')
            return false;
    return true;
}

bool BuildInnerPattern(Handle<const FileEntry> entry, char* pattern, size_t size)
{
    static const char allEntries[] = "\\*.*";
    RecordText directory = StringText(EntryDirectory(entry));
    RecordText name = StringText(EntryName(entry));
    size_t directoryLength = TextLength(directory);
    size_t nameLength = TextLength(name);
    // The read's directory part is the directory, the name and a
    // backslash, then the terminator.
    if (directoryLength + nameLength + sizeof allEntries > size
        || directoryLength + nameLength + 2 > DirectoryPartSize)
        return false;
    CopyText(pattern, directory, directoryLength);
    CopyText(pattern + directoryLength, name, nameLength);
    memcpy(pattern + directoryLength + nameLength, allEntries, sizeof allEntries);
    return true;
}

FileTable* ExpandDirectory(uint16_t attributeMask, FileTable* table)
{
    bool fits = BuildInnerPattern(TableEntry(table, 0), PatternBuffer, sizeof PatternBuffer);
    FreeFileTable(table);
    return fits ? ReadDirectory(PatternBuffer, attributeMask) : nullptr;
}

FileTable* ListPattern(const char* pattern, uint16_t attributeMask, FileTable* accumulated)
{
    FileTable* table = ReadDirectory(pattern, attributeMask);
    if (table == nullptr)
        return nullptr;
    // Only a lone directory needs the pattern taken apart again, to tell a
    // plain name from a wildcard that matched one directory.
    if (table->count == 1 && (EntryAttribute(TableEntry(table, 0)) & AttributeDirectory) && IsPlainName(pattern)) {
        table = ExpandDirectory(attributeMask, table);
        if (table == nullptr)
            return nullptr;
    }
    if (accumulated != nullptr) {
        accumulated = ShrinkFileTable(AppendFileTable(accumulated, table));
        FreeFileTable(table);
        return accumulated;
    }
    return ShrinkFileTable(table);
}

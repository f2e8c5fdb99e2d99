// Folders of an ISO 9660 volume: directory records, each within one
// sector, read a sector at a time along the folder's extent, and shown as
// DOS's CD-ROM extensions show them. A folder's reading is bounded by its
// length, the volume, the image and the most entries a folder gives, and
// ends where another folder's records begin, so every read ends.
#include <cstring>

#include "platform/host/image_drive/iso_volume.h"
#include "platform/sjis.h"

namespace host_drive {

namespace {

// A directory record's fields.
enum : size_t {
    LengthOffset = 0,
    AttributeRecordOffset = 1,  // blocks of the extended attribute record
    ExtentOffset = 2,
    DataLengthOffset = 10,
    RecordedOffset = 18,        // seven bytes of date and time
    FlagsOffset = 25,
    NameLengthOffset = 32,
    NameOffset = 33,
};

// The flags: the existence bit (the file is hidden from its user) and the
// directory bit.
enum : uint8_t { ExistenceFlag = 0x01, DirectoryFlag = 0x02 };

// The identifiers of a folder's first two records: itself and its parent.
enum : uint8_t { SelfIdentifier = 0x00, ParentIdentifier = 0x01 };

// What DOS makes of a name: 8 characters before a dot, 12 in all.
enum : size_t { BaseLength = 8, NameLength = 12 };

// The attributes DOS gives a CD's entries.
enum : uint8_t { FolderAttribute = 0x10, FileAttribute = 0x20, HiddenAttribute = 0x02 };

enum : uint8_t { VersionSeparator = ';' };

// The largest identifier a record can hold: its length is one byte.
enum : size_t { LongestIdentifier = 255 };

// Takes the records of one sector's part [at, stop) of a folder into
// entries; records counts the records met so far. False once the folder
// has ended: at a "." record after its first, or at the most entries.
bool TakeRecords(const uint8_t* sector, size_t at, size_t stop, bool isRoot, uint32_t* records,
                 std::vector<FolderEntry>* entries)
{
    while (at < stop) {
        const uint8_t* record = sector + at;
        size_t length = record[LengthOffset];
        if (length < NameOffset + 1 || length > stop - at)
            return true;
        size_t nameLength = record[NameLengthOffset];
        if (nameLength == 0 || NameOffset + nameLength > length)
            return true;
        const uint8_t* identifier = record + NameOffset;
        bool isSelf = nameLength == 1 && identifier[0] == SelfIdentifier;
        bool isParent = nameLength == 1 && identifier[0] == ParentIdentifier;
        if (isSelf && *records > 0)
            return false;
        ++*records;
        at += length;
        if (isRoot && (isSelf || isParent))
            continue;
        uint8_t flags = record[FlagsOffset];
        bool isFolder = (flags & DirectoryFlag) != 0;
        FolderEntry entry;
        if (!IsoDosName(identifier, nameLength, isFolder, entry.name))
            continue;
        entry.attribute = static_cast<uint8_t>((isFolder ? FolderAttribute : FileAttribute)
                                               | ((flags & ExistenceFlag) != 0 ? HiddenAttribute : 0));
        entry.date = IsoDosDate(record + RecordedOffset);
        entry.time = IsoDosTime(record + RecordedOffset);
        entry.size = IsoDoubleWord(record, DataLengthOffset);
        entry.start = FolderOfRecord(record).start;
        entries->push_back(entry);
        if (entries->size() == MostIsoFolderEntries)
            return false;
    }
    return true;
}

}  // namespace

FolderPlace FolderOfRecord(const uint8_t* record)
{
    uint64_t extent = uint64_t{IsoDoubleWord(record, ExtentOffset)} + record[AttributeRecordOffset];
    // Past the largest block number it lies off every volume.
    const uint64_t LastBlock = 0xFFFFFFFF;
    return {false, static_cast<uint32_t>(extent < LastBlock ? extent : LastBlock),
            IsoDoubleWord(record, DataLengthOffset)};
}

void ReadIsoFolder(const IsoVolume& volume, FolderPlace folder, std::vector<FolderEntry>* entries)
{
    entries->clear();
    if (folder.isRoot && volume.label[0] != 0) {
        FolderEntry label = {};
        strcpy(label.name, volume.label);
        label.attribute = AttributeVolumeLabel;
        entries->push_back(label);
    }
    uint64_t begin = uint64_t{folder.start} * volume.blockSize;
    uint64_t end = begin + folder.length;
    if (end > volume.volumeBytes)
        end = volume.volumeBytes;
    uint8_t sector[CdDataBytes];
    uint32_t records = 0;
    for (uint64_t at = begin; at < end;) {
        uint64_t number = at / CdDataBytes;
        size_t within = static_cast<size_t>(at % CdDataBytes);
        if (!ReadCdSector(volume.image, number, sector))
            return;
        size_t stop = CdDataBytes;
        if (end - at < stop - within)
            stop = within + static_cast<size_t>(end - at);
        if (!TakeRecords(sector, within, stop, folder.isRoot, &records, entries))
            return;
        at = (number + 1) * CdDataBytes;
    }
}

DriveInfo IsoGeometry(const IsoVolume& volume)
{
    const uint64_t MostCount = 0xFFFF;
    uint64_t blocks = volume.volumeBytes / volume.blockSize;
    DriveInfo info;
    info.bytesPerSector = static_cast<uint16_t>(volume.blockSize);
    info.sectorsPerCluster = 1;
    info.totalClusters = static_cast<uint16_t>(blocks < MostCount ? blocks : MostCount);
    info.freeClusters = 0;
    return info;
}

bool IsoDosName(const uint8_t* identifier, size_t length, bool isFolder, char* name)
{
    if (length == 1 && (identifier[0] == SelfIdentifier || identifier[0] == ParentIdentifier)) {
        strcpy(name, identifier[0] == SelfIdentifier ? "." : "..");
        return true;
    }
    char text[LongestIdentifier + 1];
    size_t count = 0;
    while (count < length && count < LongestIdentifier && identifier[count] != 0
           && (isFolder || identifier[count] != VersionSeparator)) {
        text[count] = static_cast<char>(identifier[count]);
        ++count;
    }
    if (count > 0 && text[count - 1] == '.')
        --count;
    if (count == 0 || text[0] == '.')
        return false;
    text[count] = 0;
    for (size_t i = 0; i < count;) {
        size_t step = CharacterLength(reinterpret_cast<const unsigned char*>(text + i));
        if (step == 1)
            text[i] = static_cast<char>(UpperCaseLetter(static_cast<unsigned char>(text[i])));
        i += step;
    }
    const char* dot = static_cast<const char*>(memchr(text, '.', count));
    if (dot != nullptr && static_cast<size_t>(dot - text) > BaseLength) {
        size_t rest = count - static_cast<size_t>(dot - text);
        memmove(text + BaseLength, dot, rest);
        count = BaseLength + rest;
    }
    if (count > NameLength)
        count = NameLength;
    if (count > 1 && text[count - 1] == '.')
        --count;
    memcpy(name, text, count);
    name[count] = 0;
    return true;
}

uint16_t IsoDosDate(const uint8_t* recorded)
{
    // Years since 1900 less the 80 before DOS's epoch, modulo the 7 bits
    // of the field: 80 + 48 is 128.
    const unsigned YearsToEpoch = 48;
    return static_cast<uint16_t>(((recorded[0] + YearsToEpoch) & 0x7F) << 9 | (recorded[1] & 0x0F) << 5
                                 | (recorded[2] & 0x1F));
}

uint16_t IsoDosTime(const uint8_t* recorded)
{
    return static_cast<uint16_t>((recorded[3] & 0x1F) << 11 | (recorded[4] & 0x3F) << 5 | ((recorded[5] / 2) & 0x1F));
}

}  // namespace host_drive

// Partition tables: the master boot record's, and the chain of extended
// boot records of its extended partition. Every record is a 512-byte
// sector with the table at 446 and the signature at 510; a chain is
// followed only to records not met before in it that the image holds
// whole and signs, so every walk ends.
#include "platform/host/image_drive/partitions.h"

#include <sys/stat.h>

#include <unordered_set>

#include "platform/host/image_drive/image_file.h"

namespace host_drive {

namespace {

enum : size_t {
    RecordSize = 512,
    TableOffset = 446,
    EntrySize = 16,
    EntryCount = 4,
    TypeOffset = 4,
    StartOffset = 8,
    CountOffset = 12,
    SignatureOffset = 510,
};
enum : uint8_t { EmptyType = 0x00, SignatureLow = 0x55, SignatureHigh = 0xAA };
// The unit of a table's starts and counts.
enum : uint64_t { DiskSectorSize = 512 };

const uint8_t FatTypes[] = {0x01, 0x04, 0x06, 0x0B, 0x0C, 0x0E};
const uint8_t ExtendedTypes[] = {0x05, 0x0F, 0x85};

bool IsOneOf(uint8_t type, const uint8_t* types, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (types[i] == type)
            return true;
    return false;
}

uint32_t Number32(const uint8_t* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The signed record at offset, whole; false when the image lacks it.
bool ReadRecord(int descriptor, uint64_t imageSize, uint64_t offset, uint8_t* record)
{
    if (offset >= imageSize || imageSize - offset < RecordSize)
        return false;
    return ReadImageFile(descriptor, offset, record, RecordSize) == RecordSize
        && record[SignatureOffset] == SignatureLow && record[SignatureOffset + 1] == SignatureHigh;
}

const uint8_t* Entry(const uint8_t* record, size_t index)
{
    return record + TableOffset + index * EntrySize;
}

uint64_t StartOf(const uint8_t* entry)
{
    return uint64_t{Number32(entry + StartOffset)} * DiskSectorSize;
}

uint64_t LengthOf(const uint8_t* entry)
{
    return uint64_t{Number32(entry + CountOffset)} * DiskSectorSize;
}

// The logical drives of the chain from the extended partition's first
// record, numbered from 5.
void ReadLogicalDrives(int descriptor, uint64_t imageSize, uint64_t extendedStart, std::vector<Partition>* partitions)
{
    // The master boot record is never one of the chain's.
    std::unordered_set<uint64_t> visited = {0};
    uint32_t number = FirstLogicalNumber;
    uint8_t record[RecordSize];
    for (uint64_t at = extendedStart; visited.insert(at).second && ReadRecord(descriptor, imageSize, at, record);) {
        const uint8_t* drive = nullptr;
        const uint8_t* next = nullptr;
        for (size_t i = 0; i < EntryCount; ++i) {
            const uint8_t* entry = Entry(record, i);
            uint8_t type = entry[TypeOffset];
            if (IsExtendedPartitionType(type)) {
                if (next == nullptr)
                    next = entry;
            } else if (type != EmptyType && drive == nullptr) {
                drive = entry;
            }
        }
        if (drive != nullptr)
            partitions->push_back({number++, drive[TypeOffset], at + StartOf(drive), LengthOf(drive)});
        if (next == nullptr)
            return;
        at = extendedStart + StartOf(next);
    }
}

}  // namespace

bool IsFatPartitionType(uint8_t type)
{
    return IsOneOf(type, FatTypes, sizeof FatTypes);
}

bool IsExtendedPartitionType(uint8_t type)
{
    return IsOneOf(type, ExtendedTypes, sizeof ExtendedTypes);
}

bool ReadPartitions(int descriptor, std::vector<Partition>* partitions)
{
    partitions->clear();
    struct stat status;
    uint8_t record[RecordSize];
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0
        || !ReadRecord(descriptor, static_cast<uint64_t>(status.st_size), 0, record))
        return false;
    uint64_t imageSize = static_cast<uint64_t>(status.st_size);
    const uint8_t* extended = nullptr;
    for (size_t i = 0; i < EntryCount; ++i) {
        const uint8_t* entry = Entry(record, i);
        uint8_t type = entry[TypeOffset];
        if (type == EmptyType)
            continue;
        partitions->push_back({static_cast<uint32_t>(i + 1), type, StartOf(entry), LengthOf(entry)});
        if (extended == nullptr && IsExtendedPartitionType(type))
            extended = entry;
    }
    if (extended != nullptr)
        ReadLogicalDrives(descriptor, imageSize, StartOf(extended), partitions);
    return true;
}

const Partition* FindPartition(const std::vector<Partition>& partitions, uint32_t number)
{
    for (const Partition& partition : partitions)
        if (partition.number == number)
            return &partition;
    return nullptr;
}

}  // namespace host_drive

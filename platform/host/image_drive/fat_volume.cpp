// The volume of an image: where it lies (at the start, or in a partition),
// the boot sector's BIOS parameter block, and the bounded reads of the volume.
// A parameter block is taken only when every field the layout rests on
// holds a value the FAT format allows, so that what follows from them (the
// regions, the cluster count, the FAT type) is sound.
#include "platform/host/image_drive/fat_volume.h"

#include <sys/stat.h>

#include <vector>

#include "platform/host/image_drive/image_file.h"
#include "platform/host/image_drive/partitions.h"

namespace host_drive {

namespace {

// The boot sector and its BIOS parameter block.
enum : size_t {
    BootSectorSize = 512,  // the part that holds the parameter block and the signature
    JumpOffset = 0,
    BytesPerSectorOffset = 11,
    SectorsPerClusterOffset = 13,
    ReservedSectorsOffset = 14,
    FatCountOffset = 16,
    RootEntryCountOffset = 17,
    TotalSectors16Offset = 19,
    MediaOffset = 21,
    FatSectors16Offset = 22,
    TotalSectors32Offset = 32,
    // FAT32 only
    FatSectors32Offset = 36,
    ExtendedFlagsOffset = 40,
    RootClusterOffset = 44,
};

// The two forms of the jump that opens a boot sector.
enum : uint8_t { ShortJump = 0xEB, NearJump = 0xE9, NoOperation = 0x90 };

// The media byte: 0xF0, or 0xF8 to 0xFF.
enum : uint8_t { MediaRemovable = 0xF0, MediaLowestFixed = 0xF8 };

enum : uint32_t {
    SmallestSector = 512,
    LargestSector = 4096,
    LargestClusterSectors = 128,
    DirectoryEntrySize = 32,
    // The cluster counts that decide the FAT type, and the most a 28-bit
    // FAT32 entry can number.
    Fat12Clusters = 4085,
    Fat16Clusters = 65525,
    MostFat32Clusters = 0x0FFFFFF5,
};

// FAT32's extended flags: when mirroring is off, the one FAT in use.
enum : uint16_t { MirroringOff = 0x0080, ActiveFatMask = 0x000F };

bool IsPowerOfTwo(uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// The volume a boot sector describes, when its parameter block is valid.
bool ReadParameterBlock(const uint8_t* boot, FatVolume* volume)
{
    bool jumps = (boot[JumpOffset] == ShortJump && boot[JumpOffset + 2] == NoOperation) || boot[JumpOffset] == NearJump;
    uint32_t bytesPerSector = Word(boot, BytesPerSectorOffset);
    uint32_t sectorsPerCluster = boot[SectorsPerClusterOffset];
    uint32_t reservedSectors = Word(boot, ReservedSectorsOffset);
    uint32_t fatCount = boot[FatCountOffset];
    uint32_t rootEntries = Word(boot, RootEntryCountOffset);
    uint8_t media = boot[MediaOffset];
    uint32_t totalSectors = Word(boot, TotalSectors16Offset);
    if (totalSectors == 0)
        totalSectors = DoubleWord(boot, TotalSectors32Offset);
    uint32_t fatSectors = Word(boot, FatSectors16Offset);
    if (fatSectors == 0)
        fatSectors = DoubleWord(boot, FatSectors32Offset);
    if (!jumps || !IsPowerOfTwo(bytesPerSector) || bytesPerSector < SmallestSector || bytesPerSector > LargestSector
        || !IsPowerOfTwo(sectorsPerCluster) || sectorsPerCluster > LargestClusterSectors || reservedSectors == 0
        || fatCount == 0 || (media != MediaRemovable && media < MediaLowestFixed) || totalSectors == 0
        || fatSectors == 0)
        return false;

    uint64_t rootSectors = (uint64_t{rootEntries} * DirectoryEntrySize + bytesPerSector - 1) / bytesPerSector;
    uint64_t dataSector = reservedSectors + uint64_t{fatCount} * fatSectors + rootSectors;
    if (dataSector >= totalSectors)
        return false;
    uint64_t clusters = (totalSectors - dataSector) / sectorsPerCluster;
    FatType type = clusters < Fat12Clusters ? FatType::Fat12 : clusters < Fat16Clusters ? FatType::Fat16 : FatType::Fat32;
    // FAT32 keeps its root folder in clusters, the others in a region of
    // their own.
    if ((type == FatType::Fat32) != (rootEntries == 0) || clusters > MostFat32Clusters)
        return false;

    uint32_t activeFat = 0;
    if (type == FatType::Fat32) {
        uint16_t flags = Word(boot, ExtendedFlagsOffset);
        if ((flags & MirroringOff) != 0 && (flags & ActiveFatMask) < fatCount)
            activeFat = flags & ActiveFatMask;
        volume->rootCluster = DoubleWord(boot, RootClusterOffset);
    }
    volume->type = type;
    volume->bytesPerSector = bytesPerSector;
    volume->sectorsPerCluster = sectorsPerCluster;
    volume->clusterBytes = bytesPerSector * sectorsPerCluster;
    volume->fatBytes = uint64_t{fatSectors} * bytesPerSector;
    volume->fatStart = uint64_t{reservedSectors} * bytesPerSector + activeFat * volume->fatBytes;
    volume->rootStart = (reservedSectors + uint64_t{fatCount} * fatSectors) * bytesPerSector;
    volume->rootEntries = rootEntries;
    volume->dataStart = dataSector * bytesPerSector;
    volume->clusterCount = static_cast<uint32_t>(clusters);
    volume->readable = uint64_t{totalSectors} * bytesPerSector;
    return true;
}

// The volume whose boot sector lies at offset in the image, when valid.
bool ReadVolumeAt(int descriptor, uint64_t imageSize, uint64_t offset, FatVolume* volume)
{
    uint8_t boot[BootSectorSize];
    if (offset >= imageSize || ReadImageFile(descriptor, offset, boot, sizeof boot) != sizeof boot
        || !ReadParameterBlock(boot, volume))
        return false;
    volume->descriptor = descriptor;
    volume->start = offset;
    if (volume->readable > imageSize - offset)
        volume->readable = imageSize - offset;
    return true;
}

// The size of an open image; false when it is no regular file or empty.
bool ImageSize(int descriptor, uint64_t* size)
{
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0)
        return false;
    *size = static_cast<uint64_t>(status.st_size);
    return true;
}

}  // namespace

bool OpenFatVolume(int descriptor, FatVolume* volume)
{
    uint64_t imageSize;
    if (!ImageSize(descriptor, &imageSize))
        return false;
    if (ReadVolumeAt(descriptor, imageSize, 0, volume))
        return true;
    std::vector<Partition> partitions;
    if (!ReadPartitions(descriptor, &partitions))
        return false;
    for (const Partition& partition : partitions)
        if (partition.number < FirstLogicalNumber && IsFatPartitionType(partition.type))
            return ReadVolumeAt(descriptor, imageSize, partition.start, volume);
    return false;
}

bool OpenFatPartition(int descriptor, uint32_t number, FatVolume* volume)
{
    uint64_t imageSize;
    std::vector<Partition> partitions;
    if (!ImageSize(descriptor, &imageSize) || ReadVolumeAt(descriptor, imageSize, 0, volume)
        || !ReadPartitions(descriptor, &partitions))
        return false;
    const Partition* partition = FindPartition(partitions, number);
    return partition != nullptr && IsFatPartitionType(partition->type)
        && ReadVolumeAt(descriptor, imageSize, partition->start, volume);
}

DriveInfo FatGeometry(const FatVolume& volume)
{
    // The service's counts are 16-bit, as DOS's are.
    const uint32_t MostCount = 0xFFFF;
    uint32_t free = CountFreeClusters(volume);
    DriveInfo info;
    info.bytesPerSector = static_cast<uint16_t>(volume.bytesPerSector);
    info.sectorsPerCluster = static_cast<uint16_t>(volume.sectorsPerCluster);
    info.totalClusters = static_cast<uint16_t>(volume.clusterCount < MostCount ? volume.clusterCount : MostCount);
    info.freeClusters = static_cast<uint16_t>(free < MostCount ? free : MostCount);
    return info;
}

size_t ReadVolume(const FatVolume& volume, uint64_t offset, void* buffer, size_t length)
{
    if (offset >= volume.readable)
        return 0;
    if (length > volume.readable - offset)
        length = static_cast<size_t>(volume.readable - offset);
    return ReadImageFile(volume.descriptor, volume.start + offset, buffer, length);
}

}  // namespace host_drive

// A FAT12, FAT16 or FAT32 file system held in an image file, read only.
// Every read is bounded twice: by the image's size and by the volume the
// boot sector describes. A damaged image gives what can be read of it:
// a chain that loops, leaves the disk or runs into the end of the file
// ends there, and nothing outside the file is ever asked for.
#ifndef DIRLIST_PLATFORM_HOST_IMAGE_DRIVE_FAT_VOLUME_H
#define DIRLIST_PLATFORM_HOST_IMAGE_DRIVE_FAT_VOLUME_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host/image_drive/folder_entry.h"
#include "platform/platform.h"

namespace host_drive {

enum class FatType : uint8_t { Fat12, Fat16, Fat32 };

// The layout of one volume, from its boot sector. Offsets are bytes from
// the start of the volume.
struct FatVolume {
    int descriptor = -1;     // the image, open for reading
    uint64_t start = 0;      // where the volume begins in the image
    uint64_t readable = 0;   // bytes of the volume that the image holds
    FatType type = FatType::Fat12;
    uint32_t bytesPerSector = 0;
    uint32_t sectorsPerCluster = 0;
    uint32_t clusterBytes = 0;
    uint64_t fatStart = 0;   // the FAT the volume uses
    uint64_t fatBytes = 0;
    uint64_t rootStart = 0;  // FAT12 and FAT16: the root folder's fixed region
    uint32_t rootEntries = 0;
    uint32_t rootCluster = 0;  // FAT32: the first cluster of the root folder
    uint64_t dataStart = 0;  // cluster 2
    uint32_t clusterCount = 0;  // data clusters, numbered from 2
};

// The little-endian fields of the boot sector, the FAT and directory
// entries.
inline uint16_t Word(const uint8_t* bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

inline uint32_t DoubleWord(const uint8_t* bytes, size_t offset)
{
    return Word(bytes, offset) | static_cast<uint32_t>(Word(bytes, offset + 2)) << 16;
}

// Finds the volume of an open image: a boot sector with a valid BIOS
// parameter block at its start, or a master boot record whose first FAT
// partition among its four entries begins with one. False when the image
// holds neither.
bool OpenFatVolume(int descriptor, FatVolume* volume);

// The volume of one partition of an open hard-disk image, numbered as DOS
// numbers them (1 to 4 the table's entries, 5 on the logical drives; see
// partitions.h). False when the image is a volume image (it has no table),
// or the number names no partition, or one of no FAT type, or one that
// does not begin with a valid boot sector.
bool OpenFatPartition(int descriptor, uint32_t number, FatVolume* volume);

// What get-disk-free-space reports of a volume: its sector and cluster
// sizes, and its cluster counts up to the service's 16-bit most.
DriveInfo FatGeometry(const FatVolume& volume);

// Reads up to length bytes at offset into the volume; how many it read:
// fewer at the end of the volume or of the image, 0 past them.
size_t ReadVolume(const FatVolume& volume, uint64_t offset, void* buffer, size_t length);

// ---- The FAT -------------------------------------------------------------

// Whether a number names one of the volume's data clusters.
inline bool IsDataCluster(const FatVolume& volume, uint32_t cluster)
{
    return cluster >= 2 && cluster - 2 < volume.clusterCount;
}

// The cluster after this one in its chain; 0 at the chain's end, and
// where the FAT marks the cluster bad or free, names no data cluster, or
// cannot be read.
uint32_t NextCluster(const FatVolume& volume, uint32_t cluster);

// The data clusters whose FAT entry is free.
uint32_t CountFreeClusters(const FatVolume& volume);

// ---- Folders -------------------------------------------------------------

// The root folder's place: its fixed region, or on FAT32 its chain from
// the cluster the boot sector names.
FolderPlace RootFolder(const FatVolume& volume);

// The entries of a folder in their stored order, as DOS sees them: up to
// the first entry that ends the folder, without deleted entries and parts
// of long names, and in the root without "." and "..". A folder holds at
// most MostFolderEntries entries, the file system's own limit, so a chain
// that runs on is cut there.
void ReadFolder(const FatVolume& volume, FolderPlace folder, std::vector<FolderEntry>* entries);

enum : uint32_t { MostFolderEntries = 65536 };

}  // namespace host_drive

#endif

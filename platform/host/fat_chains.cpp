// The FAT: one entry per data cluster, 12, 16 or 28 bits wide, naming the
// next cluster of its chain. Any entry that names no data cluster (free,
// bad, end of chain, or a number past the disk) ends the chain.
#include "platform/host/fat_volume.h"

namespace host_drive {

namespace {

enum : uint32_t { Fat12Mask = 0x0FFF, Fat32Mask = 0x0FFFFFFF };

// The FAT entry of a cluster; false when it lies outside the FAT or the
// image.
bool ReadFatEntry(const FatVolume& volume, uint32_t cluster, uint32_t* value)
{
    uint8_t bytes[4];
    uint64_t offset;
    size_t width;
    switch (volume.type) {
    case FatType::Fat12:
        // Two entries share three bytes: an even cluster has the low 12
        // bits of its pair of bytes, an odd one the high 12.
        offset = cluster + cluster / 2;
        width = 2;
        break;
    case FatType::Fat16:
        offset = uint64_t{cluster} * 2;
        width = 2;
        break;
    default:
        offset = uint64_t{cluster} * 4;
        width = 4;
        break;
    }
    if (offset + width > volume.fatBytes || ReadVolume(volume, volume.fatStart + offset, bytes, width) != width)
        return false;
    uint32_t entry = bytes[0] | static_cast<uint32_t>(bytes[1]) << 8;
    if (volume.type == FatType::Fat12)
        *value = (cluster & 1) != 0 ? entry >> 4 : entry & Fat12Mask;
    else if (volume.type == FatType::Fat16)
        *value = entry;
    else
        *value = (entry | static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24) & Fat32Mask;
    return true;
}

}  // namespace

uint32_t NextCluster(const FatVolume& volume, uint32_t cluster)
{
    uint32_t next;
    if (!IsDataCluster(volume, cluster) || !ReadFatEntry(volume, cluster, &next) || !IsDataCluster(volume, next))
        return 0;
    return next;
}

uint32_t CountFreeClusters(const FatVolume& volume)
{
    uint32_t free = 0;
    for (uint32_t i = 0; i < volume.clusterCount; ++i) {
        uint32_t entry;
        if (ReadFatEntry(volume, i + 2, &entry) && entry == 0)
            ++free;
    }
    return free;
}

}  // namespace host_drive

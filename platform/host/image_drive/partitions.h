// The partitions of a hard-disk image, numbered as DOS numbers them: the
// master boot record's four entries are 1 to 4, by their place in the
// table; the logical drives of its extended partition follow from 5, in
// the order of the chain of extended boot records that holds them.
// The image is untrusted: a record the image does not hold, a chain that
// leads back to a record met before or off the image, ends the chain.
#ifndef DIRLIST_PLATFORM_HOST_IMAGE_DRIVE_PARTITIONS_H
#define DIRLIST_PLATFORM_HOST_IMAGE_DRIVE_PARTITIONS_H

#include <cstdint>
#include <vector>

namespace host_drive {

// The number of the first logical drive.
enum : uint32_t { FirstLogicalNumber = 5 };

struct Partition {
    uint32_t number;
    uint8_t type;
    uint64_t start;   // bytes into the image
    uint64_t length;  // bytes, as the table gives it (it may run past the image)
};

// Whether a partition type is one of DOS's FAT volumes: FAT12, FAT16
// below 32 MB, FAT16, FAT32, FAT32 and FAT16 addressed by LBA (01h, 04h,
// 06h, 0Bh, 0Ch, 0Eh). Hidden and other systems' types are not.
bool IsFatPartitionType(uint8_t type);

// Whether a type is an extended partition's: 05h, 0Fh (addressed by LBA)
// and 85h (Linux's).
bool IsExtendedPartitionType(uint8_t type);

// The partitions of an open image whose first sector ends in the boot
// signature 55h AAh, in their numbers' order: each entry of the table
// that is not empty (type 00h), the extended one too, then the logical
// drives. An extended partition is the first entry of an extended type;
// in each of its records the first entry neither empty nor extended is
// the logical drive (from the record) and the first extended one leads
// to the next record (from the extended partition's start); a record
// without a drive gets no number. False when the first sector is missing
// or unsigned. A volume image's boot sector carries the signature too: a
// caller that takes volume images tells them apart first.
bool ReadPartitions(int descriptor, std::vector<Partition>* partitions);

// The partition of a number among them; null when none has it.
const Partition* FindPartition(const std::vector<Partition>& partitions, uint32_t number);

}  // namespace host_drive

#endif

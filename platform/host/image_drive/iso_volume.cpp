// The sectors of a CD image and its primary volume descriptor.
#include "platform/host/image_drive/iso_volume.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/host/image_drive/image_file.h"

namespace host_drive {

namespace {

// The volume descriptors: from the sixteenth sector on, each a sector,
// "CD001" after the type, the set ended by a terminator.
enum : uint64_t { FirstDescriptorSector = 16 };
enum : uint8_t { PrimaryDescriptor = 1, SetTerminator = 255, DescriptorVersion = 1 };
const char StandardIdentifier[] = "CD001";
enum : size_t {
    TypeOffset = 0,
    IdentifierOffset = 1,
    IdentifierLength = 5,
    VersionOffset = 6,
    VolumeIdentifierOffset = 40,
    VolumeIdentifierLength = 32,
    VolumeSpaceOffset = 80,
    BlockSizeOffset = 128,
    RootRecordOffset = 156,
    // The root's directory record, and the least length of one.
    RecordLengthOffset = 0,
    SmallestRecord = 34,
};

enum : uint32_t { SmallestBlock = 512 };

// A raw sector begins with a sync pattern (00h, ten FFh, 00h), then its
// address and its mode.
const uint8_t SyncPattern[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
enum : size_t { ModeOffset = 15 };
enum : uint8_t { Mode1 = 1, Mode2 = 2 };

// Label: the eight characters of a name, then a dot and three more.
enum : size_t { LabelBase = 8, LabelExtension = 3 };

bool IsDescriptor(const uint8_t* sector)
{
    return memcmp(sector + IdentifierOffset, StandardIdentifier, IdentifierLength) == 0;
}

// The label DOS shows for a volume identifier: without its trailing
// blanks and in the case recorded; past eight characters a dot and at
// most three more follow them. A '.' left last goes, as from any name.
void MakeLabel(const uint8_t* identifier, char* label)
{
    size_t length = VolumeIdentifierLength;
    while (length > 0 && identifier[length - 1] == ' ')
        --length;
    const uint8_t* end = static_cast<const uint8_t*>(memchr(identifier, 0, length));
    if (end != nullptr)
        length = static_cast<size_t>(end - identifier);
    size_t base = length < LabelBase ? length : LabelBase;
    memcpy(label, identifier, base);
    size_t at = base;
    if (length > LabelBase) {
        size_t extension = length - LabelBase < LabelExtension ? length - LabelBase : LabelExtension;
        label[at++] = '.';
        memcpy(label + at, identifier + LabelBase, extension);
        at += extension;
    }
    if (at > 1 && label[at - 1] == '.' && label[0] != '.')
        --at;
    label[at] = 0;
}

// The volume a primary descriptor gives, when its numbers are sound.
bool ReadPrimaryDescriptor(const uint8_t* descriptor, IsoVolume* volume)
{
    uint32_t blockSize = IsoWord(descriptor, BlockSizeOffset);
    uint32_t blocks = IsoDoubleWord(descriptor, VolumeSpaceOffset);
    const uint8_t* root = descriptor + RootRecordOffset;
    if (blockSize < SmallestBlock || blockSize > CdDataBytes || (blockSize & (blockSize - 1)) != 0 || blocks == 0
        || root[RecordLengthOffset] < SmallestRecord)
        return false;
    volume->blockSize = blockSize;
    volume->volumeBytes = uint64_t{blocks} * blockSize;
    volume->root = FolderOfRecord(root);
    volume->root.isRoot = true;
    MakeLabel(descriptor + VolumeIdentifierOffset, volume->label);
    return true;
}

}  // namespace

bool OpenCdImage(int descriptor, SectorLayout layout, CdImage* image)
{
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    uint64_t size = static_cast<uint64_t>(status.st_size);
    image->descriptor = descriptor;
    image->layout = layout;
    image->sectorCount = size > layout.start ? (size - layout.start) / layout.sectorSize : 0;
    return true;
}

bool FindSectorLayout(int descriptor, SectorLayout* layout)
{
    for (const SectorLayout& candidate : {CookedSectors, RawMode1Sectors, RawMode2Sectors}) {
        CdImage image;
        uint8_t data[CdDataBytes];
        if (!OpenCdImage(descriptor, candidate, &image) || !ReadCdSector(image, FirstDescriptorSector, data)
            || !IsDescriptor(data))
            continue;
        if (candidate.sectorSize != CookedSectors.sectorSize) {
            // A raw sector says what it is: the sync and its mode.
            uint8_t head[ModeOffset + 1];
            uint64_t at = candidate.start + FirstDescriptorSector * candidate.sectorSize;
            uint8_t mode = candidate.dataOffset == RawMode1Sectors.dataOffset ? Mode1 : Mode2;
            if (ReadImageFile(descriptor, at, head, sizeof head) != sizeof head
                || memcmp(head, SyncPattern, sizeof SyncPattern) != 0 || head[ModeOffset] != mode)
                continue;
        }
        *layout = candidate;
        return true;
    }
    return false;
}

bool ReadCdSector(const CdImage& image, uint64_t sector, uint8_t* data)
{
    if (sector >= image.sectorCount)
        return false;
    uint64_t offset = image.layout.start + sector * image.layout.sectorSize + image.layout.dataOffset;
    return ReadImageFile(image.descriptor, offset, data, CdDataBytes) == CdDataBytes;
}

bool OpenIsoVolume(const CdImage& image, IsoVolume* volume)
{
    uint8_t descriptor[CdDataBytes];
    for (uint64_t sector = FirstDescriptorSector; ReadCdSector(image, sector, descriptor); ++sector) {
        if (!IsDescriptor(descriptor) || descriptor[TypeOffset] == SetTerminator)
            return false;
        if (descriptor[TypeOffset] == PrimaryDescriptor && descriptor[VersionOffset] == DescriptorVersion) {
            if (!ReadPrimaryDescriptor(descriptor, volume))
                return false;
            volume->image = image;
            return true;
        }
    }
    return false;
}

}  // namespace host_drive

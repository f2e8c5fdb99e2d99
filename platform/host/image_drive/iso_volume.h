// An ISO 9660 file system held in a CD image file, read only, as DOS's
// CD-ROM extensions show it: the primary volume descriptor's folders
// (no Joliet, no Rock Ridge), each record's name as DOS shows it, attributes
// from its flags, its recording date and time as local time.
// The image is untrusted. It is read by whole 2,048-byte data sectors, and
// a sector the file does not hold in full is never asked for; every
// extent is checked against the volume and the image, every record's
// length against its sector, so a damaged image gives what can be read of
// it and every read ends.
#ifndef DIRLIST_PLATFORM_HOST_IMAGE_DRIVE_ISO_VOLUME_H
#define DIRLIST_PLATFORM_HOST_IMAGE_DRIVE_ISO_VOLUME_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host/image_drive/folder_entry.h"
#include "platform/platform.h"

namespace host_drive {

// ---- Sectors -------------------------------------------------------------

enum : uint32_t { CdDataBytes = 2048 };

// Where a CD image's data sectors lie in its file: from start, one every
// sectorSize bytes, each sector's 2,048 bytes of data dataOffset bytes in.
struct SectorLayout {
    uint64_t start;
    uint32_t sectorSize;
    uint32_t dataOffset;
};

// The layouts of an image: 2,048-byte sectors (an .iso), and raw 2,352-byte
// sectors of mode 1 (a 16-byte sync and header before the data) and of
// mode 2 form 1 (and an 8-byte subheader).
const SectorLayout CookedSectors = {0, 2048, 0};
const SectorLayout RawMode1Sectors = {0, 2352, 16};
const SectorLayout RawMode2Sectors = {0, 2352, 24};

// An open image and the layout of its sectors.
struct CdImage {
    int descriptor = -1;
    SectorLayout layout = CookedSectors;
    uint64_t sectorCount = 0;  // whole sectors the file holds from the layout's start
};

// The image of an open regular file in a layout; false when it is no
// regular file.
bool OpenCdImage(int descriptor, SectorLayout layout, CdImage* image);

// The layout of a file that holds a volume descriptor where one of the
// three layouts puts it (the sixteenth sector), 2,048-byte sectors tried
// first; false when none does.
bool FindSectorLayout(int descriptor, SectorLayout* layout);

// The 2,048 data bytes of a sector; false when the image does not hold
// the whole sector.
bool ReadCdSector(const CdImage& image, uint64_t sector, uint8_t* data);

// ---- The volume ----------------------------------------------------------

// The format records its numbers twice, little- and big-endian; these
// read the little-endian half, as a PC reads it.
inline uint16_t IsoWord(const uint8_t* bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

inline uint32_t IsoDoubleWord(const uint8_t* bytes, size_t offset)
{
    return IsoWord(bytes, offset) | static_cast<uint32_t>(IsoWord(bytes, offset + 2)) << 16;
}

// Where the records of the folder that a directory record names begin,
// and how many bytes of them its data length gives: past the extended
// attribute record, when the record has one, that opens its extent.
FolderPlace FolderOfRecord(const uint8_t* record);

// The volume of the primary volume descriptor.
struct IsoVolume {
    CdImage image;
    uint32_t blockSize = 0;     // the logical block: 512, 1,024 or 2,048 bytes
    uint64_t volumeBytes = 0;   // the volume space the descriptor gives
    FolderPlace root = {true, 0, 0};
    char label[13] = "";        // as DOS shows it; empty for a blank identifier
};

// Finds the primary volume descriptor among the descriptors from the
// sixteenth sector on (up to the set's terminator or the first sector
// that is no descriptor): false when there is none, or when its logical
// block size, volume space or root record is no value the format allows.
bool OpenIsoVolume(const CdImage& image, IsoVolume* volume);

// ---- Folders -------------------------------------------------------------

// The entries of a folder in their recorded order, as DOS's CD-ROM
// extensions give them. The attribute is 10h for a folder and 20h for a
// file, with 02h (hidden) where the record's existence flag is set; time
// and date are packed as DOS packs them from the record's local date and
// time, whose time zone is not applied; the size is the record's data
// length, and a folder's start the first block of its records. A folder
// below the root has "." and ".." from its first two records; the root
// has neither, and begins with the volume label (attribute 08h, size,
// date and time 0) when the volume has one. A record whose length is 0
// ends its sector's records, as the format pads sectors; one too short
// for its fields and name, or longer than what is left of its sector,
// ends them too. The folder ends at its length, at the end of the volume
// or of the image, at a record that begins another folder (a "." record
// after its first), and at MostIsoFolderEntries entries, so a record
// that claims any length ends.
void ReadIsoFolder(const IsoVolume& volume, FolderPlace folder, std::vector<FolderEntry>* entries);

// What get-disk-free-space reports of a CD: a cluster of one logical
// block, as many clusters as the volume holds up to the service's 16-bit
// most, none of them free.
DriveInfo IsoGeometry(const IsoVolume& volume);

enum : uint32_t { MostIsoFolderEntries = 65536 };

// The name DOS shows for a record's file identifier (bytes, length long)
// into name; false when DOS shows no entry for it. "." and ".." for the
// identifiers 00h and 01h. Otherwise: a file's name ends at its version
// (the first ';'); a last '.' goes; a name that then begins with '.' is
// not shown; single-byte letters are upper-cased; when the first '.'
// lies past the eighth character, the eight characters before it are
// kept and the rest follows from the dot; the name is cut to 12 bytes,
// and a '.' that the cut leaves last goes too.
bool IsoDosName(const uint8_t* identifier, size_t length, bool isFolder, char* name);

// The packed DOS date and time of a record's seven date bytes (years
// since 1900, month, day, hour, minute, second, time zone). Each field
// is masked to its width, as DOS's CD-ROM drive does, so no value is
// refused: a year before 1980 wraps around to the end of the range.
uint16_t IsoDosDate(const uint8_t* recorded);
uint16_t IsoDosTime(const uint8_t* recorded);

}  // namespace host_drive

#endif

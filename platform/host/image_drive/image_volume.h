// The volume of an image drive, of whichever kind of image the drive's
// setting names: a FAT volume (a floppy or volume image, the first FAT
// partition of a hard disk, or the partition a number names) or a CD's
// ISO 9660 volume (an image of 2,048-byte or raw sectors, or the data
// track a cue sheet names). The image drive asks every kind the same four
// things, which each operation below answers by the volume's kind.
#ifndef DIRLIST_PLATFORM_HOST_IMAGE_DRIVE_IMAGE_VOLUME_H
#define DIRLIST_PLATFORM_HOST_IMAGE_DRIVE_IMAGE_VOLUME_H

#include <cstdint>
#include <vector>

#include "platform/host/image_drive/fat_volume.h"
#include "platform/host/image_drive/folder_entry.h"
#include "platform/host/image_drive/iso_volume.h"
#include "platform/platform.h"

namespace host_drive {

enum class ImageKind : uint8_t { None, Fat, Cd };

// One volume, open for reading from the image it was found in: the part
// of its kind holds it, and the image's descriptor. A damaged volume gives
// what can be read of it, and nothing outside the image is ever read.
struct ImageVolume {
    ImageKind kind = ImageKind::None;
    FatVolume fat;
    IsoVolume cd;
};

// The volume a drive's setting names: a regular file that is a FAT image
// or a CD image, tried in that order, or a cue sheet naming a CD image's
// data track; else, when the setting ends in ':' and a number and the
// part before it names a regular file, that partition of a hard disk
// (1 to 4 the table's entries, 5 on the logical drives). A name that is a
// file as it stands is always that file, so a file whose name ends in ':'
// and digits is read whole. False when the setting names no such volume:
// the volume is then of no kind and holds nothing open.
bool OpenImageVolume(const char* setting, ImageVolume* volume);

// Closes the image of a volume that is open, leaving it of no kind.
void CloseImageVolume(ImageVolume* volume);

// The root folder's place.
FolderPlace RootOf(const ImageVolume& volume);

// The place of the folder a folder entry stands for; false when its data
// lies off the disk and it cannot be read.
bool PlaceOf(const ImageVolume& volume, const FolderEntry& entry, FolderPlace* place);

// The entries of a folder in their stored order, as DOS sees them, "."
// and ".." as the folder stores them (none in the root).
void ReadFolderOf(const ImageVolume& volume, FolderPlace folder, std::vector<FolderEntry>* entries);

// What get-disk-free-space reports of the volume.
DriveInfo GeometryOf(const ImageVolume& volume);

}  // namespace host_drive

#endif

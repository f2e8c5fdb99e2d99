// Drives that are disk images: what the drive map hands over to them. An
// image drive is read only, its current directory is its root, and it
// answers find first / find next and the disk geometry from the file
// system itself.
#ifndef DIRLIST_PLATFORM_HOST_IMAGE_DRIVE_IMAGE_DRIVE_H
#define DIRLIST_PLATFORM_HOST_IMAGE_DRIVE_IMAGE_DRIVE_H

#include <cstdint>

#include "platform/platform.h"

namespace host_drive {

// Makes a drive (1 A:, 2 B:, ...) the volume a setting names (a FAT or CD
// image, a cue sheet, a partition of a hard disk: see image_volume.h);
// otherwise, or for a null setting, the drive is no image and this is
// false. Whatever image the drive was before is closed.
bool MapImageDrive(uint8_t drive, const char* setting);

// Whether a drive (1 A:, 2 B:, ...) is an image.
bool IsImageDrive(uint8_t drive);

// Find first in the folder of an image drive named by a DOS folder path
// below its root (SUB\DEEP, "" for the root), for the entries a last
// component and an attribute mask select; find next of such a search; the
// disk geometry. As the platform's services answer them.
int FindFirstOnImage(uint8_t drive, const char* folder, const char* component, uint16_t attributeMask,
                     FindRecord* record);
int FindNextOnImage(FindRecord* record);
int GetImageDiskFreeSpace(uint8_t drive, DriveInfo* info);

// Whether a find record holds a search of an image drive that is still
// open.
bool IsImageSearch(const FindRecord* record);

// Brackets the searches that read one recursive tree, as the platform's
// service does. Within one tree a folder of an image is read once: reached
// again (its place met before in the tree, the tree's own top included),
// it reads as "." and ".." only, so that no folder that leads back to one
// above it, and no name that makes a path name its folder's parent, takes
// the tree round for ever.
void SetImageTreeReading(bool reading);

}  // namespace host_drive

#endif

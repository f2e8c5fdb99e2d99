// Drives that are FAT disk images: what the drive map and the search hand
// over to them. An image drive is read only, its current directory is its
// root, and it answers find first / find next and the disk geometry from
// the file system itself.
#ifndef DIRLIST_PLATFORM_HOST_IMAGE_DRIVE_H
#define DIRLIST_PLATFORM_HOST_IMAGE_DRIVE_H

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace host_drive {

// Makes a drive (1 A:, 2 B:, ...) the FAT image at path, when path names a
// regular file that holds one; otherwise, or for a null path, the drive is
// no image. Whatever image the drive was before is closed.
bool MapImageDrive(uint8_t drive, const char* path);

// Whether a drive (1 A:, 2 B:, ...) is an image.
bool IsImageDrive(uint8_t drive);

// Whether a search pattern lies on an image drive: its own drive letter,
// else the current drive.
bool IsOnImageDrive(const char* pattern);

// Whether a find record holds a search of an image drive that is still
// open.
bool IsImageSearch(const FindRecord* record);

// Find first, find next and the disk geometry of an image drive, as the
// platform's services answer them.
int FindFirstOnImage(const char* pattern, uint16_t attributeMask, FindRecord* record);
int FindNextOnImage(FindRecord* record);
int GetImageDiskFreeSpace(uint8_t drive, DriveInfo* info);

}  // namespace host_drive

#endif

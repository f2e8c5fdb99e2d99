// Reading an image file: every kind of image reads its bytes through this
// one call, which never reads past the file and goes on after a signal.
#ifndef DIRLIST_PLATFORM_HOST_IMAGE_DRIVE_IMAGE_FILE_H
#define DIRLIST_PLATFORM_HOST_IMAGE_DRIVE_IMAGE_FILE_H

#include <cstddef>
#include <cstdint>

namespace host_drive {

// Reads what the image holds of length bytes at offset; how many (fewer
// at the file's end or on a read error).
size_t ReadImageFile(int descriptor, uint64_t offset, void* buffer, size_t length);

}  // namespace host_drive

#endif

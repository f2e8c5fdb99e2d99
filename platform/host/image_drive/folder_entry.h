// The records every kind of disk image reads its folders into: a folder's
// entries as DOS lists them, and where a folder's entries lie. The image
// drive walks paths, reads trees and searches over these records by the
// naming rule every drive shares, whatever kind of image gave them.
#ifndef DIRLIST_PLATFORM_HOST_IMAGE_DRIVE_FOLDER_ENTRY_H
#define DIRLIST_PLATFORM_HOST_IMAGE_DRIVE_FOLDER_ENTRY_H

#include <cstdint>

namespace host_drive {

// A directory entry as DOS gives it: the name in the form DOS shows it (on
// FAT 8.3, a dot only before an extension), the attribute byte, the packed
// time and date of the last write and the size as stored, and where its
// data begins (on FAT its first cluster, on a CD its extent's first
// logical block).
struct FolderEntry {
    char name[13];
    uint8_t attribute;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    uint32_t start;
};

// Where a folder's entries lie: the root folder, or the data of a
// subfolder from its start; on a CD also how many bytes of records it
// has (a FAT folder ends with its chain). Two places of one start are
// one folder.
struct FolderPlace {
    bool isRoot;
    uint32_t start;
    uint32_t length;
};

}  // namespace host_drive

#endif

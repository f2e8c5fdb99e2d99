// The folders of a tree read ahead: while the walk of a recursive listing
// works on a folder, threads of their own open the subfolders it will read
// next and read their directory records. The threads only ask the system
// and keep its answers; a folder whose reading met any failure is read
// again, as if never read ahead, by the walk itself, so that every error
// lands where it did.
#ifndef DIRLIST_PLATFORM_HOST_READ_AHEAD_H
#define DIRLIST_PLATFORM_HOST_READ_AHEAD_H

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host/status_pool.h"

namespace host_drive {

// A folder read ahead: open, its status, and its directory records as
// getdents64 gave them (linux_dirent64, one after another); when asked
// for, the status of its entries too, one for each record but "." and
// ".." in their order (null when they could not be had). Empty, it holds
// no folder and nothing to free.
struct FolderRecords {
    int descriptor = -1;
    struct stat status = {};
    char* records = nullptr;  // the caller's to free, as the answers
    size_t bytes = 0;
    AskedStatus* answers = nullptr;
};

// Has the folder at a host path read ahead, with the status of its
// entries or without, when room is left for it.
void ReadAhead(const std::string& hostPath, bool withStatus);

// The folder at a host path as read ahead, waiting for a reading under
// way; false when it was not read ahead, or its reading failed: the caller
// reads it itself.
bool TakeReadAhead(const std::string& hostPath, FolderRecords* folder);

// Gives back every folder read ahead and not taken (the tree is done).
void DropReadAhead();

// The records of a folder (or of a piece of it) one at a time, in the
// order the system gave them: false after the last. Records of no inode,
// which a directory stream passes over, are passed over here as well.
inline bool NextRecord(const FolderRecords& folder, size_t* at, const char** name, unsigned char* type)
{
    // The layout of linux_dirent64, which no header of the C library gives.
    struct Record {
        uint64_t inode;
        int64_t offset;
        unsigned short length;
        unsigned char type;
        char name[];
    };
    while (*at < folder.bytes) {
        const Record* record = reinterpret_cast<const Record*>(folder.records + *at);
        *at += record->length;
        if (record->inode == 0)
            continue;
        *name = record->name;
        *type = record->type;
        return true;
    }
    return false;
}

}  // namespace host_drive

#endif

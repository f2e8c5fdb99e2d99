// The status of many entries of one folder, asked by a small pool of
// threads side by side. The threads ask the system and store what it
// answers, nothing else: they take no memory and make no decision, so
// whatever an answer means (an error, a link back up the path, memory
// that ran out) is worked out afterwards on the calling thread, in the
// folder's order, as if it had asked each entry itself.
#ifndef DIRLIST_PLATFORM_HOST_STATUS_POOL_H
#define DIRLIST_PLATFORM_HOST_STATUS_POOL_H

#include <sys/stat.h>

#include <cerrno>

#include <cstddef>
#include <cstdint>

#include "platform/host/host_drive.h"

namespace host_drive {

// What fstatat (links followed) answered for one entry, in the few fields
// that describing an entry reads.
struct AskedStatus {
    int64_t size;
    int64_t modified;  // seconds of the last write
    uint64_t device;
    uint64_t inode;
    uint32_t mode;
    int32_t error;  // 0, or fstatat's errno
};

// Asks fstatat (links followed) for an entry of an open folder.
inline void AskStatus(int folder, const char* hostName, AskedStatus* answer)
{
    struct stat status;
    if (fstatat(folder, hostName, &status, 0) != 0) {
        answer->error = errno;
        return;
    }
    answer->error = 0;
    answer->size = status.st_size;
    answer->modified = status.st_mtim.tv_sec;
    answer->device = status.st_dev;
    answer->inode = status.st_ino;
    answer->mode = status.st_mode;
}

// The answer as fstatat gave it: 0 and the status, or the error.
inline int AnswerOf(const AskedStatus& asked, struct stat* status)
{
    if (asked.error != 0)
        return asked.error;
    *status = {};
    status->st_size = asked.size;
    status->st_mtim.tv_sec = asked.modified;
    status->st_dev = asked.device;
    status->st_ino = asked.inode;
    status->st_mode = asked.mode;
    return 0;
}

// Fewest entries worth setting the pool going: a folder of a tree, of a
// few dozen, already gains.
enum : size_t { FewestPooledEntries = 32 };

// Asks the status of count entries of a table's open folder, those of
// its slots[0] to slots[count - 1], into answers. False, nothing asked,
// when no thread of the pool could be started: the caller then asks them
// itself.
bool AskStatusTogether(int folder, const NameTable& table, const uint32_t* slots, size_t count,
                       AskedStatus* answers);

}  // namespace host_drive

#endif

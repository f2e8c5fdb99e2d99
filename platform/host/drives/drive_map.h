// The drive map: which host folder, or which disk image, each drive
// letter stands for.
#ifndef DIRLIST_PLATFORM_HOST_DRIVES_DRIVE_MAP_H
#define DIRLIST_PLATFORM_HOST_DRIVES_DRIVE_MAP_H

#include <cstdint>
#include <string>

namespace host_drive {

// The host folder a drive (1 A:, 2 B:, ...) stands for, or null when the
// letter is not mapped to one.
const std::string* DriveRoot(uint8_t drive);

// Notes that a listing reached a drive (CurrentDrive, or a DriveNumber)
// that is not mapped: when its setting was given but named nothing that
// could be used, the letter lists nothing and the listing is not complete
// (EntriesWereMissed says so from then on), as when a folder could not be
// read. A letter never set, or set to an empty value, is simply unmapped.
void NoteUnmappedDriveReached(uint8_t drive);

}  // namespace host_drive

#endif

// Find first / find next, handed to the kind of drive a pattern lies on:
// a disk image, or host folders.
#include "platform/host/drives/drive_map.h"
#include "platform/host/folder_drive/folder_drive.h"
#include "platform/host/image_drive/image_drive.h"
#include "platform/match.h"
#include "platform/platform.h"
#include "platform/sjis.h"

using namespace host_drive;

namespace {

// The pattern taken apart: the full path of its folder, and its last
// component. Work areas that carry nothing from one search to the next.
struct SplitPattern {
    char folder[PathLimit];
    char component[PathLimit];
};
SplitPattern split;

}  // namespace

int FindFirst(const char* pattern, uint16_t attributeMask, FindRecord* record)
{
    if (!SplitSearchPattern(pattern, split.folder, sizeof split.folder, split.component, sizeof split.component))
        return DosPathNotFound;
    // The full path begins with its drive: "X:\".
    uint8_t drive = DriveNumber(UpperCaseLetter(static_cast<unsigned char>(split.folder[0])));
    const char* belowRoot = split.folder + 3;
    if (IsImageDrive(drive))
        return FindFirstOnImage(drive, belowRoot, split.component, attributeMask, record);
    const std::string* root = split.folder[1] == ':' && split.folder[2] == '\\' ? DriveRoot(drive) : nullptr;
    if (root == nullptr)
        NoteUnmappedDriveReached(drive);
    return FindFirstInFolders(root, belowRoot, split.component, attributeMask, record);
}

int FindNext(FindRecord* record)
{
    if (IsImageSearch(record))
        return FindNextOnImage(record);
    return FindNextInFolders(record);
}

void SetTreeReading(bool reading)
{
    SetFolderTreeReading(reading);
    SetImageTreeReading(reading);
}

bool EntriesWereMissed()
{
    return FolderEntriesWereMissed();
}

bool MissFolderTooDeep()
{
    MarkEntriesMissed();
    return true;
}

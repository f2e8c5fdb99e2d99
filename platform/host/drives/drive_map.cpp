// The drive map: which host folder or image each drive letter stands for,
// the current drive and directories, disk geometry and the terminal test.
#include "platform/host/drives/drive_map.h"

#include <limits.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

// The terminal library's choice between a description's own size and the
// window's (from <curses.h>, whose macros the drive does not want).
extern "C" void use_env(bool);

#include "platform/host/code_page/code_page.h"
#include "platform/host/folder_drive/folder_drive.h"
#include "platform/host/image_drive/image_drive.h"
#include "platform/host/runtime/out_of_memory.h"
#include "platform/platform.h"

namespace host_drive {

namespace {

struct Drive {
    bool mapped = false;
    std::string root;  // absolute, symbolic links resolved, no trailing '/' but on "/"
    bool settingUnused = false;  // set to a value that names no folder and no image

    bool geometryKnown = false;
    int geometryResult = -1;
    DriveInfo geometry = {};

    bool currentKnown = false;
    bool currentValid = false;
    std::string current;  // DOS form, "" for the root
};

enum : uint8_t { DriveCount = 26, DriveC = 3 };

// The map, read once at start: each letter's folder, the host working
// folder when it could be had, and the current drive, which is always a
// drive number (it may name a letter that is not mapped, when none is).
struct DriveMap {
    Drive drives[DriveCount];
    uint8_t current = DriveC;
    bool haveWorkingFolder = false;
    std::string workingFolder;
};
DriveMap driveMap;

// The buffer of standard output into a file or a pipe, for the run.
char outputBuffer[1 << 16];

// The folder a mapping names, made absolute with links resolved; false
// when it names no folder.
bool MapFolder(const char* value, std::string* root)
{
    char resolved[PATH_MAX];
    struct stat status;
    if (realpath(value, resolved) == nullptr || stat(resolved, &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    root->assign(resolved);
    return true;
}

// Whether the host working folder lies in a drive's tree; the part of it
// below the root goes to relative ("" at the root itself).
bool HoldsWorkingFolder(const Drive& drive, std::string* relative = nullptr)
{
    if (!drive.mapped || !driveMap.haveWorkingFolder)
        return false;
    const std::string& root = drive.root;
    size_t skip;
    if (root == "/")
        skip = 1;
    else if (driveMap.workingFolder.compare(0, root.size(), root) == 0
             && (driveMap.workingFolder.size() == root.size() || driveMap.workingFolder[root.size()] == '/'))
        skip = root.size() + 1;
    else
        return false;
    if (relative != nullptr)
        relative->assign(skip < driveMap.workingFolder.size() ? driveMap.workingFolder.substr(skip) : std::string());
    return true;
}

// C: when it holds the working folder, else the first mapped drive that
// does, else C: or the first mapped drive.
uint8_t ChooseCurrentDrive()
{
    if (HoldsWorkingFolder(driveMap.drives[DriveC - 1]))
        return DriveC;
    for (int i = 0; i < DriveCount; ++i)
        if (HoldsWorkingFolder(driveMap.drives[i]))
            return static_cast<uint8_t>(i + 1);
    if (driveMap.drives[DriveC - 1].mapped || IsImageDrive(DriveC))
        return DriveC;
    for (int i = 0; i < DriveCount; ++i)
        if (driveMap.drives[i].mapped || IsImageDrive(static_cast<uint8_t>(i + 1)))
            return static_cast<uint8_t>(i + 1);
    return DriveC;
}

// The drive a service names: 0 the current one, 1 A:, ...; null when it is
// not mapped.
Drive* NamedDrive(uint8_t drive)
{
    if (drive == CurrentDrive)
        drive = driveMap.current;
    if (drive < 1 || drive > DriveCount || !driveMap.drives[drive - 1].mapped)
        return nullptr;
    return &driveMap.drives[drive - 1];
}

uint16_t ClampCount(unsigned long long count)
{
    return count > 65535 ? 65535 : static_cast<uint16_t>(count);
}

}  // namespace

const std::string* DriveRoot(uint8_t drive)
{
    Drive* found = drive == CurrentDrive ? nullptr : NamedDrive(drive);
    return found == nullptr ? nullptr : &found->root;
}

void NoteUnmappedDriveReached(uint8_t drive)
{
    if (drive == CurrentDrive)
        drive = driveMap.current;
    if (drive >= 1 && drive <= DriveCount && driveMap.drives[drive - 1].settingUnused)
        MarkEntriesMissed();
}

}  // namespace host_drive

using namespace host_drive;

void StartPlatform(int* argumentCount, char*** argumentVector)
{
    EndWhenMemoryRunsOut();
    StartCodePage(argumentCount, argumentVector);
    // A description's width is its own "co": the library is not to put
    // the window size or COLUMNS in its place (the lister asks the window
    // itself, first).
    use_env(false);
    // A listing into a file or a pipe goes out in large blocks rather than
    // in the stream's default few kilobytes; a terminal keeps its lines.
    if (!isatty(STDOUT_FILENO))
        setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    ResetFolderDrives();
    for (int i = 0; i < DriveCount; ++i) {
        Drive& drive = driveMap.drives[i];
        drive = Drive();
        char variable[] = "DIRLIST_DRIVE_?";
        variable[sizeof variable - 2] = static_cast<char>('A' + i);
        const char* value = getenv(variable);
        if (value == nullptr || value[0] == 0)
            value = i == DriveC - 1 ? "/" : nullptr;
        if (value != nullptr)
            drive.mapped = MapFolder(value, &drive.root);
        // A value that names no folder may name a disk image.
        bool image = MapImageDrive(static_cast<uint8_t>(i + 1), drive.mapped ? nullptr : value);
        drive.settingUnused = value != nullptr && !drive.mapped && !image;
    }
    char folder[PATH_MAX];
    driveMap.haveWorkingFolder = getcwd(folder, sizeof folder) != nullptr && folder[0] == '/';
    driveMap.workingFolder.assign(driveMap.haveWorkingFolder ? folder : "");
    driveMap.current = ChooseCurrentDrive();
}

uint8_t GetCurrentDrive()
{
    return driveMap.current;
}

bool GetCurrentDirectory(uint8_t drive, char* buffer, size_t size)
{
    // An image drive's current directory is its root.
    if (IsImageDrive(drive == 0 ? driveMap.current : drive)) {
        if (size == 0)
            return false;
        buffer[0] = 0;
        return true;
    }
    Drive* found = NamedDrive(drive);
    if (found == nullptr) {
        NoteUnmappedDriveReached(drive);
        return false;
    }
    if (!found->currentKnown) {
        found->currentKnown = true;
        std::string relative;
        if (HoldsWorkingFolder(*found, &relative))
            found->currentValid = HostToDosPath(found->root, relative, &found->current);
        else
            found->currentValid = true;
    }
    if (!found->currentValid || found->current.size() + 1 > size)
        return false;
    memcpy(buffer, found->current.c_str(), found->current.size() + 1);
    return true;
}

int GetDiskFreeSpace(uint8_t drive, DriveInfo* info)
{
    if (IsImageDrive(drive == 0 ? driveMap.current : drive))
        return GetImageDiskFreeSpace(drive == 0 ? driveMap.current : drive, info);
    Drive* found = NamedDrive(drive);
    if (found == nullptr)
        return -1;
    if (!found->geometryKnown) {
        found->geometryKnown = true;
        struct statvfs status;
        if (statvfs(found->root.c_str(), &status) == 0) {
            unsigned long long fragment = status.f_frsize != 0 ? status.f_frsize : status.f_bsize;
            unsigned long long sectors = fragment / 512;
            if (sectors < 1)
                sectors = 1;
            if (sectors > 32768)
                sectors = 32768;
            unsigned long long cluster = sectors * 512;
            found->geometry.bytesPerSector = 512;
            found->geometry.sectorsPerCluster = static_cast<uint16_t>(sectors);
            found->geometry.totalClusters = ClampCount(status.f_blocks * fragment / cluster);
            found->geometry.freeClusters = ClampCount(status.f_bavail * fragment / cluster);
            found->geometryResult = 0;
        }
    }
    if (found->geometryResult == 0)
        *info = found->geometry;
    return found->geometryResult;
}

bool IsOutputTerminal()
{
    struct stat status;
    return fstat(STDOUT_FILENO, &status) == 0 && S_ISCHR(status.st_mode);
}

uint16_t GetWindowColumns()
{
    struct winsize window;
    return ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 ? window.ws_col : 0;
}

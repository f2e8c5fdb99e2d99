// The volume of an image drive: which kind of image a setting names, and
// each of the image drive's questions handed to that kind's reader.
#include "platform/host/image_drive/image_volume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/host/image_drive/cue_sheet.h"

namespace host_drive {

namespace {

// A partition number has at most this many digits: more than any table
// numbers, few enough that it fits its type.
enum : size_t { MostNumberDigits = 9 };

// An image file, open for reading; -1 when it cannot be opened or is no
// regular file. Only a regular file is opened (a device is never touched),
// and a name that has become something else since it was looked at is not
// waited on (a pipe) and is refused.
int OpenImageFile(const char* path)
{
    struct stat status;
    if (stat(path, &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor >= 0 && (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

// The CD volume of an open image in a layout; false when it holds none.
bool OpenCdVolume(int descriptor, SectorLayout layout, ImageVolume* volume)
{
    CdImage image;
    if (!OpenCdImage(descriptor, layout, &image) || !OpenIsoVolume(image, &volume->cd))
        return false;
    volume->kind = ImageKind::Cd;
    return true;
}

// The volume of a whole image file: FAT, a CD in any of its layouts, or
// the data track of a cue sheet.
bool OpenWholeImage(const char* path, ImageVolume* volume)
{
    int descriptor = OpenImageFile(path);
    if (descriptor < 0)
        return false;
    SectorLayout layout;
    if (OpenFatVolume(descriptor, &volume->fat)) {
        volume->kind = ImageKind::Fat;
        return true;
    }
    if (FindSectorLayout(descriptor, &layout) && OpenCdVolume(descriptor, layout, volume))
        return true;
    close(descriptor);

    CueDataTrack track;
    if (!ReadCueSheet(path, &track))
        return false;
    descriptor = OpenImageFile(track.file.c_str());
    if (descriptor < 0)
        return false;
    if (OpenCdVolume(descriptor, track.layout, volume))
        return true;
    close(descriptor);
    return false;
}

// The file and the partition number of a setting "file:N"; false when it
// is of no such form.
bool SplitPartitionSetting(const char* setting, std::string* file, uint32_t* number)
{
    const char* colon = strrchr(setting, ':');
    if (colon == nullptr || colon == setting)
        return false;
    const char* digits = colon + 1;
    size_t count = strlen(digits);
    if (count == 0 || count > MostNumberDigits || strspn(digits, "0123456789") != count)
        return false;
    *number = 0;
    for (const char* d = digits; *d != 0; ++d)
        *number = *number * 10 + static_cast<uint32_t>(*d - '0');
    file->assign(setting, static_cast<size_t>(colon - setting));
    return true;
}

}  // namespace

bool OpenImageVolume(const char* setting, ImageVolume* volume)
{
    *volume = ImageVolume();
    if (setting == nullptr)
        return false;
    struct stat status;
    if (stat(setting, &status) == 0)
        return S_ISREG(status.st_mode) && OpenWholeImage(setting, volume);

    std::string file;
    uint32_t number;
    if (!SplitPartitionSetting(setting, &file, &number))
        return false;
    int descriptor = OpenImageFile(file.c_str());
    if (descriptor < 0)
        return false;
    if (!OpenFatPartition(descriptor, number, &volume->fat)) {
        close(descriptor);
        return false;
    }
    volume->kind = ImageKind::Fat;
    return true;
}

void CloseImageVolume(ImageVolume* volume)
{
    if (volume->kind == ImageKind::Fat)
        close(volume->fat.descriptor);
    else if (volume->kind == ImageKind::Cd)
        close(volume->cd.image.descriptor);
    *volume = ImageVolume();
}

FolderPlace RootOf(const ImageVolume& volume)
{
    return volume.kind == ImageKind::Cd ? volume.cd.root : RootFolder(volume.fat);
}

bool PlaceOf(const ImageVolume& volume, const FolderEntry& entry, FolderPlace* place)
{
    // A CD's folder whose records lie off the disk is found, and holds
    // nothing, as DOS's CD-ROM drive reads it.
    if (volume.kind == ImageKind::Cd) {
        *place = {false, entry.start, entry.size};
        return true;
    }
    if (!IsDataCluster(volume.fat, entry.start))
        return false;
    *place = {false, entry.start, 0};
    return true;
}

void ReadFolderOf(const ImageVolume& volume, FolderPlace folder, std::vector<FolderEntry>* entries)
{
    if (volume.kind == ImageKind::Cd)
        ReadIsoFolder(volume.cd, folder, entries);
    else
        ReadFolder(volume.fat, folder, entries);
}

DriveInfo GeometryOf(const ImageVolume& volume)
{
    return volume.kind == ImageKind::Cd ? IsoGeometry(volume.cd) : FatGeometry(volume.fat);
}

}  // namespace host_drive

// Image drives: the volume of each, and find first / find next over its
// folders. A search walks from the root to its folder by the names of the
// folders on the way, reads that folder once, keeps its matches and hands
// them out in the folder's own order. Names are matched by the naming
// rule of every drive, over the entries the image's kind gives.
#include "platform/host/image_drive/image_drive.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/host/image_drive/image_volume.h"
#include "platform/host/names/typed_name.h"
#include "platform/host/runtime/local_time.h"
#include "platform/host/searches/search_slots.h"
#include "platform/match.h"
#include "platform/path.h"
#include "platform/sjis.h"

namespace host_drive {

namespace {

enum : uint8_t { DriveCount = 26 };

// The searches of image drives, told from the host folders' searches by
// their tag.
const uint32_t ImageSearchTag = 0x46415449;

struct ImageDrive {
    ImageVolume volume;  // of no kind when the drive is no image
    bool geometryKnown = false;
    DriveInfo geometry = {};
};

// A folder of an image drive, as the trees know it: the drive and the
// place's start. No folder is NoFolder.
using FolderKey = uint64_t;
const FolderKey NoFolder = ~FolderKey{0};

// The image drives and their searches. While a tree is read, treeFolders
// holds the folders read in it; it is empty otherwise. lastRead is the
// folder a search read last: when a tree begins, the one its top came from.
struct ImageDrives {
    ImageDrive drives[DriveCount];
    SearchSlots<FolderEntry> searches{ImageSearchTag};
    bool treeReading = false;
    std::unordered_set<FolderKey> treeFolders;
    FolderKey lastRead = NoFolder;
};
ImageDrives images;

// The work areas of one search, which carry nothing from one to the next.
struct ImageWork {
    std::vector<FolderEntry> entries;
    std::vector<uint32_t> folderEntries;  // the entries of a walk's table, by slot
    NameTable names;
    std::vector<uint32_t> chosen;
    std::string component;
};
ImageWork work;

ImageDrive* ImageOf(uint8_t drive)
{
    if (drive < 1 || drive > DriveCount || images.drives[drive - 1].volume.kind == ImageKind::None)
        return nullptr;
    return &images.drives[drive - 1];
}

FolderKey KeyOf(uint8_t drive, FolderPlace place)
{
    return FolderKey{drive} << 32 | place.start;
}

// The folder an entry stands for, to a path walk: a folder, not the
// volume label, and neither "." nor "..", which a walk never meets.
bool IsWalkedFolder(const FolderEntry& entry)
{
    return (entry.attribute & (AttributeDirectory | AttributeVolumeLabel)) == AttributeDirectory
        && !IsDotName(entry.name);
}

// The name table of the entries of a folder, by their stored names; with
// folders only set, of the folders a walk may go into, their entries'
// indexes in folderEntries.
void TableOf(const std::vector<FolderEntry>& entries, bool foldersOnly)
{
    ClearNames(&work.names);
    work.names.fromImage = true;
    work.folderEntries.clear();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (foldersOnly && !IsWalkedFolder(entries[i]))
            continue;
        AddStoredName(&work.names, entries[i].name);
        work.folderEntries.push_back(static_cast<uint32_t>(i));
    }
}

// The folder of a DOS folder path below the volume's root (SUB\DEEP, ""
// for the root), found a component at a time among the subfolders. False
// when a component names no subfolder, or one whose data lies off the
// disk.
bool FindFolder(const ImageVolume& volume, const char* path, FolderPlace* folder)
{
    *folder = RootOf(volume);
    TypedName typed;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(path);
    while (*p != 0) {
        work.component.clear();
        while (*p != 0 && *p != '\\') {
            size_t step = CharacterLength(p);
            work.component.append(reinterpret_cast<const char*>(p), step);
            p += step;
        }
        if (*p == '\\')
            ++p;
        if (work.component.empty())
            continue;
        ReadFolderOf(volume, *folder, &work.entries);
        TableOf(work.entries, true);
        ReadTypedName(work.component.c_str(), ComponentPlace::Folder, &typed);
        long slot = FirstNamed(work.names, typed);
        if (slot < 0 || !PlaceOf(volume, work.entries[work.folderEntries[static_cast<size_t>(slot)]], folder))
            return false;
    }
    return true;
}

// A folder read again in one tree: its own "." and "..", as stored, and
// when it stores neither (the root), both made up, dated as DOS's
// earliest day.
void KeepDotEntries(std::vector<FolderEntry>* entries)
{
    std::vector<FolderEntry> dots;
    for (const FolderEntry& entry : *entries)
        if (IsDotName(entry.name))
            dots.push_back(entry);
    if (dots.empty())
        for (const char* name : {".", ".."}) {
            FolderEntry made = {};
            strcpy(made.name, name);
            made.attribute = AttributeDirectory;
            made.date = EarliestDosDate;
            dots.push_back(made);
        }
    entries->swap(dots);
}

// Whether a search's mask selects an entry, as DOS 3 and later answer: a
// mask that is the volume label's bit alone (read-only and archive do not
// count) selects the label and nothing else; any other mask selects
// hidden, system and directory entries only when their bits are in it,
// and the label never on a FAT volume. A CD drive gives its label to any
// mask that holds the label's bit, as the CD drive the tests can run
// (DOSBox's) does, where what DOS's CD-ROM extensions answer is not known.
bool Selects(const ImageVolume& volume, uint16_t mask, uint8_t attribute)
{
    if ((mask & ~(AttributeReadOnly | AttributeArchive)) == AttributeVolumeLabel)
        return (attribute & AttributeVolumeLabel) != 0;
    if ((attribute & AttributeVolumeLabel) != 0)
        return volume.kind == ImageKind::Cd && (mask & AttributeVolumeLabel) != 0;
    return PassesMask(attribute, mask);
}

}  // namespace

bool MapImageDrive(uint8_t drive, const char* setting)
{
    if (drive < 1 || drive > DriveCount)
        return false;
    ImageDrive& image = images.drives[drive - 1];
    CloseImageVolume(&image.volume);
    image = ImageDrive();
    return OpenImageVolume(setting, &image.volume);
}

bool IsImageDrive(uint8_t drive)
{
    return ImageOf(drive) != nullptr;
}

bool IsImageSearch(const FindRecord* record)
{
    return images.searches.Holds(record);
}

int FindFirstOnImage(uint8_t drive, const char* folderPath, const char* component, uint16_t attributeMask,
                     FindRecord* record)
{
    ImageDrive* image = ImageOf(drive);
    FolderPlace folder;
    if (image == nullptr || !FindFolder(image->volume, folderPath, &folder))
        return DosPathNotFound;

    FolderKey key = KeyOf(drive, folder);
    bool readBefore = images.treeReading && !images.treeFolders.insert(key).second;
    images.lastRead = key;
    ReadFolderOf(image->volume, folder, &work.entries);
    if (readBefore)
        KeepDotEntries(&work.entries);
    TableOf(work.entries, false);
    TypedName typed;
    ReadTypedName(component, ComponentPlace::Last, &typed);
    ChooseNamed(work.names, typed, &work.chosen);
    std::vector<FolderEntry>* matches = images.searches.Begin();
    for (uint32_t slot : work.chosen) {
        const FolderEntry& entry = work.entries[slot];
        if (Selects(image->volume, attributeMask, entry.attribute))
            matches->push_back(entry);
    }
    return images.searches.First(record);
}

int FindNextOnImage(FindRecord* record)
{
    return images.searches.Next(record);
}

int GetImageDiskFreeSpace(uint8_t drive, DriveInfo* info)
{
    ImageDrive* image = ImageOf(drive);
    if (image == nullptr)
        return -1;
    if (!image->geometryKnown) {
        image->geometryKnown = true;
        image->geometry = GeometryOf(image->volume);
    }
    *info = image->geometry;
    return 0;
}

void SetImageTreeReading(bool reading)
{
    images.treeReading = reading;
    images.treeFolders.clear();
    // The tree's top was read before it began: it is one of its folders.
    if (reading && images.lastRead != NoFolder)
        images.treeFolders.insert(images.lastRead);
}

}  // namespace host_drive

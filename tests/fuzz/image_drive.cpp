// Disk images of any bytes as drive A:, mapping one and walking every
// folder it leads to ends, reads nothing outside the image (the sanitizer
// would see it), and gives only what DOS could give: names of at most 12
// bytes, at most a folder's worth of entries to a search, a geometry of
// the format's own sizes. The image's whole tree is then read as -R reads
// it, which must end whatever the folders' names and places: a tree that
// went round for ever would overflow the stack. When no folder of it is
// one the lister ends its run on, the lister itself lists it with -R.
// The image is set as the drive is by a user: the file itself (a FAT or
// CD image), one of its partitions, or a cue sheet that names it.
// Input: what the setting names (1 byte: 0 the image, 1 a partition, 2 a
// cue sheet); for a partition its number (1 byte), for a cue sheet its
// length (2 bytes, little-endian) and its text, which names the image as
// image.bin; then the image's size (4 bytes, little-endian, at most 64 MB)
// and pieces written over an image of zeros, each an offset (4 bytes), a
// length (2 bytes) and its bytes; so a small input can stand for a disk
// whose volumes lie far apart.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "fuzz.h"
#include "platform/host/image_drive/fat_volume.h"
#include "platform/host/image_drive/image_drive.h"
#include "platform/path.h"
#include "platform/platform.h"
#include "platform/sjis.h"
#include "table/reading.h"

namespace {

const uint32_t MostImageBytes = 64u << 20;

// Deep enough for chains of folders, few enough searches for a quick run.
const int MostDepth = 6;
const int MostSearches = 200;

uint32_t Read32(const uint8_t* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

enum : uint8_t { SetToImage, SetToPartition, SetToCueSheet };

// The folder the target writes its image and cue sheet in, made once for
// the run and removed at its end.
struct FuzzFiles {
    std::string folder;
    std::string image;
    std::string sheet;
};
FuzzFiles files;

void RemoveFiles()
{
    unlink(files.image.c_str());
    unlink(files.sheet.c_str());
    rmdir(files.folder.c_str());
}

void MakeFolder()
{
    if (!files.folder.empty())
        return;
    const char* temporary = getenv("TMPDIR");
    std::string pattern = std::string(temporary != nullptr && temporary[0] != 0 ? temporary : "/tmp")
                          + "/dirlist-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(&pattern[0]) != nullptr);
    files = {pattern, pattern + "/image.bin", pattern + "/sheet.cue"};
    atexit(RemoveFiles);
}

// Writes a file of these bytes afresh.
void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(file >= 0);
    FUZZ_CHECK(write(file, data, size) == static_cast<ssize_t>(size));
    close(file);
}

// The image the rest of an input stands for, written to its file.
void MakeImage(const uint8_t* data, size_t size)
{
    int image = open(files.image.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(image >= 0);
    uint32_t imageSize = size >= 4 ? Read32(data) % (MostImageBytes + 1) : 0;
    FUZZ_CHECK(ftruncate(image, imageSize) == 0);
    for (size_t at = 4; at + 6 <= size;) {
        uint32_t offset = Read32(data + at);
        size_t length = data[at + 4] | data[at + 5] << 8;
        at += 6;
        if (length > size - at)
            length = size - at;
        if (offset < imageSize) {
            size_t fits = imageSize - offset < length ? imageSize - offset : length;
            FUZZ_CHECK(pwrite(image, data + at, fits, offset) == static_cast<ssize_t>(fits));
        }
        at += length;
    }
    close(image);
}

// The drive's setting an input stands for, its files written.
std::string MakeSetting(const uint8_t* data, size_t size)
{
    MakeFolder();
    uint8_t form = size > 0 ? data[0] % (SetToCueSheet + 1) : SetToImage;
    size_t at = size > 0 ? 1 : 0;
    std::string setting = files.image;
    if (form == SetToPartition && at < size) {
        setting += ":" + std::to_string(data[at]);
        ++at;
    } else if (form == SetToCueSheet && at + 2 <= size) {
        size_t length = data[at] | data[at + 1] << 8;
        at += 2;
        if (length > size - at)
            length = size - at;
        WriteFile(files.sheet, data + at, length);
        at += length;
        setting = files.sheet;
    }
    MakeImage(data + at, size - at);
    return setting;
}

bool IsPowerOfTwo(uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// Every entry of a folder; then each subfolder, depth first.
void Walk(const std::string& folder, uint16_t mask, int depth, int* searches)
{
    if (depth > MostDepth || ++*searches > MostSearches)
        return;
    std::string pattern = folder + "*.*";
    FindRecord record;
    std::vector<std::string> subfolders;
    uint32_t entries = 0;
    for (int more = FindFirst(pattern.c_str(), mask, &record); more == 0; more = FindNext(&record)) {
        FUZZ_CHECK(memchr(record.name, 0, sizeof record.name) != nullptr);
        FUZZ_CHECK(++entries <= host_drive::MostFolderEntries);
        FUZZ_CHECK(mask != AttributeVolumeLabel || (record.attribute & AttributeVolumeLabel) != 0);
        FUZZ_CHECK(mask == AttributeVolumeLabel || (record.attribute & AttributeVolumeLabel) == 0);
        if ((record.attribute & AttributeDirectory) != 0 && strcmp(record.name, ".") != 0
            && strcmp(record.name, "..") != 0)
            subfolders.push_back(record.name);
    }
    if (mask == AttributeVolumeLabel)
        return;
    for (const std::string& name : subfolders)
        Walk(folder + name + "\\", mask, depth + 1, searches);
}

// The subfolders of a folder, by name, as a search of every entry gives
// them; false when the folder cannot be read or holds nothing.
bool ReadFolder(const std::string& directory, std::vector<std::string>* subfolders)
{
    std::string pattern = directory + "*.*";
    FindRecord record;
    int found = FindFirst(pattern.c_str(), MaskEveryEntry, &record);
    for (int more = found; more == 0; more = FindNext(&record))
        if ((record.attribute & AttributeDirectory) != 0 && strcmp(record.name, ".") != 0
            && strcmp(record.name, "..") != 0)
            subfolders->push_back(record.name);
    return found == 0;
}

// The trees below a folder's subfolders as -R reads them, in one bracket
// of tree reading and in the lister's order: the subfolders by name, each
// read by the folder's directory text and its name, as the lister builds
// the pattern, then the trees below each in turn. A subfolder too deep to
// name is passed over, as the lister passes it over. False when a folder
// of them cannot be read: there the lister ends its run (its documented
// fatal error).
bool ReadTrees(const std::string& directory, std::vector<std::string> subfolders)
{
    std::sort(subfolders.begin(), subfolders.end(), [](const std::string& a, const std::string& b) {
        return CompareMultibyte(a.c_str(), b.c_str()) < 0;
    });
    std::vector<std::string> texts;
    std::vector<std::vector<std::string>> below(subfolders.size());
    for (size_t i = 0; i < subfolders.size(); ++i) {
        texts.emplace_back();
        if (directory.size() + subfolders[i].size() + 2 > DirectoryPartSize)
            continue;
        char inner[PathLimit];
        std::string path = directory + subfolders[i];
        if (!FullPath(path.c_str(), inner, sizeof inner))
            return false;
        texts.back() = inner;
        if (texts.back().back() != '\\')
            texts.back() += '\\';
        if (!ReadFolder(texts.back(), &below[i]))
            return false;
    }
    for (size_t i = 0; i < subfolders.size(); ++i)
        if (!texts[i].empty() && !ReadTrees(texts[i], below[i]))
            return false;
    return true;
}

// Reads the root's tree as -R does: the root first, then its trees.
bool ReadWholeTree()
{
    std::vector<std::string> subfolders;
    ReadFolder("A:\\", &subfolders);
    SetTreeReading(true);
    bool read = ReadTrees("A:\\", subfolders);
    SetTreeReading(false);
    return read;
}

// The lister's own -R of the image's root, its output kept in memory.
void ListTree()
{
    char program[] = "dirlist";
    char options[] = "-R1a";
    char root[] = "a:\\";
    char* arguments[] = {program, options, root, nullptr};
    TerminalColumns = 80;
    CapturedOutput output;
    FUZZ_CHECK(ProcessCommandLine(3, arguments) == nullptr);
    std::string text = output.Text();
    FUZZ_CHECK(text.empty() || text.compare(0, 7, "\na:\\ :\n") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string setting = MakeSetting(data, size);
    setenv("DIRLIST_DRIVE_A", setting.c_str(), 1);
    StartPlatform(nullptr, nullptr);
    if (host_drive::IsImageDrive(1)) {
        DriveInfo info;
        FUZZ_CHECK(GetDiskFreeSpace(1, &info) == 0);
        FUZZ_CHECK(IsPowerOfTwo(info.bytesPerSector) && info.bytesPerSector >= 512 && info.bytesPerSector <= 4096);
        FUZZ_CHECK(IsPowerOfTwo(info.sectorsPerCluster) && info.sectorsPerCluster <= 128);
        FUZZ_CHECK(info.freeClusters <= info.totalClusters);
        int searches = 0;
        Walk("A:\\", 0x16, 0, &searches);
        Walk("A:\\", AttributeVolumeLabel, 0, &searches);
        if (ReadWholeTree())
            ListTree();
    }
    unsetenv("DIRLIST_DRIVE_A");
    StartPlatform(nullptr, nullptr);  // closes the image
    return 0;
}

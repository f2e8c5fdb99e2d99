// The least work any lister must do on a host folder, the yardstick the
// benchmark holds the lister against. Two floors:
//
//   floor -n [-R] FOLDER   the names floor: read every entry, write its name
//   floor [-R] FOLDER      the status floor: besides, ask each entry's status
//                          (fstatat, links followed, as the lister's host
//                          drive does) and write "name size time"
//
// Entries are read with readdir (getdents underneath), one line each to
// standard output, serially. With -R every folder below FOLDER is listed
// after it, but none through a link; the names floor knows a folder by the
// type the folder read gives, and asks the status only of an entry whose
// type it does not give.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static bool recursive = false;
static bool namesOnly = false;

static bool IsDots(const char* name)
{
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

// Whether an entry is a folder to descend into, from what was learnt of it.
// A link is never descended into, even to a folder: links that lead back
// up (a system's /usr holds some) would have the tree go round for ever.
static bool IsFolder(int folder, const dirent* entry, const struct stat* status)
{
    if (entry->d_type == DT_LNK)
        return false;
    if (status != nullptr)
        return S_ISDIR(status->st_mode);
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_DIR;
    struct stat asked;
    return fstatat(folder, entry->d_name, &asked, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(asked.st_mode);
}

// Lists the open folder and, when recursive, its subfolders after it.
// Takes the descriptor over and closes it.
static void ListFolder(int folder, const char* path)
{
    DIR* stream = fdopendir(folder);
    if (stream == nullptr) {
        close(folder);
        return;
    }
    if (recursive)
        printf("\n%s:\n", path);
    // The subfolders are descended into after this folder is written, so
    // only their names are kept meanwhile.
    char** subfolders = nullptr;
    size_t subfolderCount = 0;
    size_t subfolderRoom = 0;
    while (const dirent* entry = readdir(stream)) {
        const char* name = entry->d_name;
        struct stat status;
        const struct stat* known = nullptr;
        if (namesOnly) {
            fputs(name, stdout);
            putchar('\n');
        } else {
            if (fstatat(folder, name, &status, 0) != 0)
                continue;
            known = &status;
            printf("%s %lld %lld\n", name, static_cast<long long>(status.st_size),
                   static_cast<long long>(status.st_mtime));
        }
        if (!recursive || IsDots(name) || !IsFolder(folder, entry, known))
            continue;
        if (subfolderCount == subfolderRoom) {
            subfolderRoom = subfolderRoom == 0 ? 8 : subfolderRoom * 2;
            subfolders = static_cast<char**>(realloc(subfolders, subfolderRoom * sizeof *subfolders));
        }
        subfolders[subfolderCount++] = strdup(name);
    }
    for (size_t i = 0; i < subfolderCount; ++i) {
        int child = openat(folder, subfolders[i], O_RDONLY | O_DIRECTORY);
        if (child >= 0) {
            size_t length = strlen(path) + 1 + strlen(subfolders[i]) + 1;
            char* childPath = static_cast<char*>(malloc(length));
            snprintf(childPath, length, "%s/%s", path, subfolders[i]);
            ListFolder(child, childPath);
            free(childPath);
        }
        free(subfolders[i]);
    }
    free(subfolders);
    closedir(stream);
}

int main(int argumentCount, char** argumentVector)
{
    int first = 1;
    for (; first < argumentCount && argumentVector[first][0] == '-'; ++first) {
        if (strcmp(argumentVector[first], "-R") == 0)
            recursive = true;
        else if (strcmp(argumentVector[first], "-n") == 0)
            namesOnly = true;
        else
            break;
    }
    if (first + 1 != argumentCount) {
        fprintf(stderr, "usage: floor [-n] [-R] FOLDER\n");
        return 2;
    }
    // Output in large blocks, as the lister writes it.
    static char outputBuffer[1 << 16];
    setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    const char* path = argumentVector[first];
    int folder = open(path, O_RDONLY | O_DIRECTORY);
    if (folder < 0) {
        perror(path);
        return 1;
    }
    ListFolder(folder, path);
    return fflush(stdout) == 0 ? 0 : 1;
}

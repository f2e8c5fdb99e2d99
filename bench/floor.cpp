// The least work any lister must do on a host folder: read every entry,
// ask its size and time of last write, and write one line for it. The
// benchmark compares the lister against this.
//
//   floor FOLDER       the entries of FOLDER
//   floor -R FOLDER    the same for every folder below it as well
//
// Entries are read with readdir (getdents underneath) and asked about with
// fstatat relative to the open folder, symbolic links followed, as the
// lister's host drive does. Lines go to standard output as "name size time".
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static bool recursive = false;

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
        if (fstatat(folder, name, &status, 0) != 0)
            continue;
        printf("%s %lld %lld\n", name, static_cast<long long>(status.st_size),
               static_cast<long long>(status.st_mtime));
        if (!recursive || !S_ISDIR(status.st_mode) || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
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
    if (first < argumentCount && strcmp(argumentVector[first], "-R") == 0) {
        recursive = true;
        ++first;
    }
    if (first + 1 != argumentCount) {
        fprintf(stderr, "usage: floor [-R] FOLDER\n");
        return 2;
    }
    const char* path = argumentVector[first];
    int folder = open(path, O_RDONLY | O_DIRECTORY);
    if (folder < 0) {
        perror(path);
        return 1;
    }
    ListFolder(folder, path);
    return fflush(stdout) == 0 ? 0 : 1;
}

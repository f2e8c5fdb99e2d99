// Path walks over host folders: from a DOS path to the host folder, and
// from a host path below a drive's root to its DOS form. Each folder on
// the way is read through the cache and pinned there while it is on the
// path walked last.
#include "platform/host/folder_drive/path_walk.h"

#include "platform/host/folder_drive/folder_drive.h"
#include "platform/host/folder_drive/name_cache.h"
#include "platform/host/names/typed_name.h"
#include "platform/sjis.h"

namespace host_drive {

namespace {

// The folder resolved last, and the cache's count of changes when it was:
// many paths typed in one folder (a shell's expansion of '*') resolve the
// same folder again and again, and while nothing in the cache has changed
// since, the walk would find what it found then.
struct LastResolved {
    bool valid = false;
    uint64_t changes = 0;
    std::string root;
    std::string dosFolder;
    std::string hostPath;
    bool isRoot = false;
    bool throughLink = false;
};
LastResolved last;

}  // namespace

void AppendHostName(std::string* hostPath, const char* name)
{
    if (hostPath->empty() || hostPath->back() != '/')
        hostPath->push_back('/');
    hostPath->append(name);
}

bool ResolveFolder(const std::string& root, const char* dosFolder, std::string* hostPath, bool* isRoot,
                   bool* throughLink)
{
    if (last.valid && last.changes == NameCacheChanges() && last.root == root && last.dosFolder == dosFolder) {
        *hostPath = last.hostPath;
        *isRoot = last.isRoot;
        *throughLink = last.throughLink;
        return true;
    }
    last.valid = false;
    *hostPath = root;
    *isRoot = true;
    *throughLink = false;

    BeginPathWalk();
    std::string component;
    TypedName typed;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(dosFolder);
    bool found = true;
    while (*p != 0 && found) {
        component.clear();
        while (*p != 0 && *p != '\\') {
            size_t step = CharacterLength(p);
            component.append(reinterpret_cast<const char*>(p), step);
            p += step;
        }
        if (*p == '\\')
            ++p;
        if (component.empty())
            continue;
        CachedFolder* folder = WalkInto(*hostPath);
        if (folder == nullptr) {
            found = false;
            break;
        }
        ReadTypedName(component.c_str(), ComponentPlace::Folder, &typed);
        long slot = FirstNamed(folder->table, typed);
        if (slot < 0) {
            found = false;
            break;
        }
        AppendHostName(hostPath, folder->table.HostName(static_cast<size_t>(slot)));
        *isRoot = false;
        *throughLink = *throughLink || folder->table.slots[static_cast<size_t>(slot)].mayBeLink;
    }
    EndPathWalk();
    if (found) {
        last.valid = true;
        last.changes = NameCacheChanges();
        last.root = root;
        last.dosFolder = dosFolder;
        last.hostPath = *hostPath;
        last.isRoot = *isRoot;
        last.throughLink = *throughLink;
    }
    return found;
}

bool HostToDosPath(const std::string& root, const std::string& relative, std::string* dosPath)
{
    dosPath->clear();
    BeginPathWalk();
    std::string hostPath = root;
    size_t at = 0;
    bool found = true;
    while (at < relative.size() && found) {
        size_t end = relative.find('/', at);
        if (end == std::string::npos)
            end = relative.size();
        std::string name = relative.substr(at, end - at);
        at = end + 1;
        if (name.empty())
            continue;
        CachedFolder* folder = WalkInto(hostPath);
        long slot = folder == nullptr ? -1 : FindHostName(folder->table, name.c_str());
        if (slot < 0 || folder->table.slots[static_cast<size_t>(slot)].shortName[0] == 0) {
            found = false;
            break;
        }
        if (!dosPath->empty())
            dosPath->push_back('\\');
        dosPath->append(folder->table.slots[static_cast<size_t>(slot)].shortName);
        AppendHostName(&hostPath, name.c_str());
    }
    EndPathWalk();
    return found;
}

}  // namespace host_drive

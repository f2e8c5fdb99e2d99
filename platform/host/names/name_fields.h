// The 8.3 name that eleven blank-padded fields stand for: eight of the
// base, three of the extension, as a FAT directory entry stores a name and
// as a compiled pattern holds a typed one.
#ifndef DIRLIST_PLATFORM_HOST_NAMES_NAME_FIELDS_H
#define DIRLIST_PLATFORM_HOST_NAMES_NAME_FIELDS_H

namespace host_drive {

// Writes the base and the extension without their padding blanks, a dot
// between them only when there is an extension (at most 13 bytes, the
// zero included).
void SpellNameFields(const unsigned char* fields, char* name);

}  // namespace host_drive

#endif

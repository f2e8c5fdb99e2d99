// A cue sheet: the text that names the file of a CD image's tracks and
// says how each track is recorded. Only the data track is read, and it
// must be the sheet's first track: a CD whose first track is audio holds
// no file system for DOS to show. The sheet is untrusted text of bounded
// length; whatever it says is checked before it is used.
#ifndef DIRLIST_PLATFORM_HOST_IMAGE_DRIVE_CUE_SHEET_H
#define DIRLIST_PLATFORM_HOST_IMAGE_DRIVE_CUE_SHEET_H

#include <cstddef>
#include <string>

#include "platform/host/image_drive/iso_volume.h"

namespace host_drive {

// The data track of a sheet: the file that holds it, as the sheet names
// it, and where its sectors lie in that file.
struct CueDataTrack {
    std::string file;
    SectorLayout layout;
};

// The data track of a sheet's text: the first TRACK, which must be of
// mode MODE1/2048, MODE1/2352 or MODE2/2352 (read as form 1), in the
// first FILE of type BINARY before it, starting at its INDEX 01. Keywords
// are in any case, a file name in double quotes or a word. False for any
// other text.
bool ParseCueSheet(const char* text, size_t length, CueDataTrack* track);

// The data track of the sheet in a file, its file's name taken from the
// sheet's own folder unless it is absolute. False when the file cannot be
// read, is longer than MostCueSheetBytes, or holds no such sheet.
bool ReadCueSheet(const char* path, CueDataTrack* track);

enum : size_t { MostCueSheetBytes = 65536 };

}  // namespace host_drive

#endif

// Cue sheets: a line at a time, each a keyword and its words. Only FILE,
// TRACK and INDEX matter to the data track; every other line (REM, TITLE,
// FLAGS, PREGAP and the rest) is passed over.
#include "platform/host/image_drive/cue_sheet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace host_drive {

namespace {

// A time on the disc: minutes, seconds of 75 frames, frames; each frame
// is a sector.
enum : uint64_t { FramesPerSecond = 75, SecondsPerMinute = 60 };
// Enough digits for any disc, few enough that no sum overflows.
enum : size_t { MostTimeDigits = 6 };

const char ByteOrderMark[] = "\xEF\xBB\xBF";

bool SameWord(const std::string& word, const char* keyword)
{
    return strcasecmp(word.c_str(), keyword) == 0;
}

// The words of a line: blanks part them, double quotes keep blanks in
// one. False for a quote that is never closed.
bool SplitWords(const char* line, size_t length, std::vector<std::string>* words)
{
    words->clear();
    size_t at = 0;
    while (at < length) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
            continue;
        }
        size_t end = at;
        if (line[at] == '"') {
            const char* close = static_cast<const char*>(memchr(line + at + 1, '"', length - at - 1));
            if (close == nullptr)
                return false;
            words->emplace_back(line + at + 1, close);
            at = static_cast<size_t>(close - line) + 1;
            continue;
        }
        while (end < length && line[end] != ' ' && line[end] != '\t')
            ++end;
        words->emplace_back(line + at, end - at);
        at = end;
    }
    return true;
}

// A number of at most MostTimeDigits digits, below limit.
bool ReadNumber(const char** text, const char* end, uint64_t limit, uint64_t* value)
{
    *value = 0;
    size_t digits = 0;
    while (*text < end && **text >= '0' && **text <= '9' && digits < MostTimeDigits) {
        *value = *value * 10 + static_cast<uint64_t>(**text - '0');
        ++*text;
        ++digits;
    }
    return digits > 0 && *value < limit;
}

// The frames of a time mm:ss:ff.
bool ReadTime(const std::string& word, uint64_t* frames)
{
    const char* at = word.c_str();
    const char* end = at + word.size();
    uint64_t minutes, seconds, frame;
    const uint64_t AnyMinutes = 1000000;
    if (!ReadNumber(&at, end, AnyMinutes, &minutes) || at == end || *at++ != ':'
        || !ReadNumber(&at, end, SecondsPerMinute, &seconds) || at == end || *at++ != ':'
        || !ReadNumber(&at, end, FramesPerSecond, &frame) || at != end)
        return false;
    *frames = (minutes * SecondsPerMinute + seconds) * FramesPerSecond + frame;
    return true;
}

// Whether an index number is 1, where a track's data begins (00 is the
// pause before it).
bool IsFirstIndex(const std::string& word)
{
    uint64_t number;
    const char* at = word.c_str();
    const uint64_t MostIndex = 100;
    return ReadNumber(&at, at + word.size(), MostIndex, &number) && *at == 0 && number == 1;
}

// The layout of a data track's mode; false for audio and every other.
bool LayoutOfMode(const std::string& mode, SectorLayout* layout)
{
    if (SameWord(mode, "MODE1/2048"))
        *layout = CookedSectors;
    else if (SameWord(mode, "MODE1/2352"))
        *layout = RawMode1Sectors;
    else if (SameWord(mode, "MODE2/2352"))
        *layout = RawMode2Sectors;
    else
        return false;
    return true;
}

}  // namespace

bool ParseCueSheet(const char* text, size_t length, CueDataTrack* track)
{
    size_t markLength = sizeof ByteOrderMark - 1;
    size_t at = length >= markLength && memcmp(text, ByteOrderMark, markLength) == 0 ? markLength : 0;
    std::vector<std::string> words;
    bool haveFile = false, inTrack = false;
    while (at < length) {
        const char* line = text + at;
        const char* newline = static_cast<const char*>(memchr(line, '\n', length - at));
        size_t lineLength = newline != nullptr ? static_cast<size_t>(newline - line) : length - at;
        at += lineLength + 1;
        if (lineLength > 0 && line[lineLength - 1] == '\r')
            --lineLength;
        if (!SplitWords(line, lineLength, &words) || words.empty())
            continue;
        const std::string& keyword = words[0];
        if (SameWord(keyword, "FILE")) {
            // The data track's file is the one in force at the first
            // track; another file before its start ends the search.
            if (haveFile || words.size() != 3 || !SameWord(words[2], "BINARY") || words[1].empty())
                return false;
            haveFile = true;
            track->file = words[1];
        } else if (SameWord(keyword, "TRACK")) {
            if (inTrack || !haveFile || words.size() != 3 || !LayoutOfMode(words[2], &track->layout))
                return false;
            inTrack = true;
        } else if (SameWord(keyword, "INDEX") && inTrack && words.size() == 3 && IsFirstIndex(words[1])) {
            uint64_t frames;
            if (!ReadTime(words[2], &frames))
                return false;
            track->layout.start = frames * track->layout.sectorSize;
            return true;
        }
    }
    return false;
}

bool ReadCueSheet(const char* path, CueDataTrack* track)
{
    int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status;
    std::vector<char> text;
    bool whole = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0
                 && static_cast<uint64_t>(status.st_size) <= MostCueSheetBytes;
    if (whole) {
        text.resize(static_cast<size_t>(status.st_size));
        size_t done = 0;
        while (done < text.size()) {
            ssize_t got = read(descriptor, text.data() + done, text.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        whole = done == text.size();
    }
    close(descriptor);
    if (!whole || !ParseCueSheet(text.data(), text.size(), track))
        return false;
    if (track->file[0] != '/') {
        const char* slash = strrchr(path, '/');
        if (slash != nullptr)
            track->file.insert(0, path, static_cast<size_t>(slash - path) + 1);
    }
    return true;
}

}  // namespace host_drive

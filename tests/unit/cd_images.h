// Small ISO 9660 images written byte by byte, so that a test can put any
// record anywhere: the volume descriptors, folders of records, damage.
// Sector 16 holds the primary volume descriptor, 17 the set's terminator;
// the root and other folders go where a test puts them.
#ifndef DIRLIST_TESTS_UNIT_CD_IMAGES_H
#define DIRLIST_TESTS_UNIT_CD_IMAGES_H

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cd_images {

const size_t Sector = 2048;

// A directory record; a length of 0 is the one its name needs.
struct Record {
    std::string identifier;
    uint8_t flags = 0;
    uint32_t extent = 0;
    uint32_t length = 0;
    std::array<uint8_t, 7> recorded = {94, 3, 7, 14, 5, 6, 0};
    size_t recordLength = 0;
};

inline void PutBothEndian32(std::string* bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        (*bytes)[at + i] = static_cast<char>(value >> (8 * i));
        (*bytes)[at + 7 - i] = static_cast<char>(value >> (8 * i));
    }
}

inline void PutBothEndian16(std::string* bytes, size_t at, uint16_t value)
{
    (*bytes)[at] = static_cast<char>(value);
    (*bytes)[at + 1] = static_cast<char>(value >> 8);
    (*bytes)[at + 2] = static_cast<char>(value >> 8);
    (*bytes)[at + 3] = static_cast<char>(value);
}

inline std::string RecordBytes(const Record& record)
{
    size_t length = 33 + record.identifier.size();
    length += length % 2;
    std::string bytes(length, '\0');
    bytes[0] = static_cast<char>(record.recordLength != 0 ? record.recordLength : length);
    PutBothEndian32(&bytes, 2, record.extent);
    PutBothEndian32(&bytes, 10, record.length);
    for (size_t i = 0; i < 7; ++i)
        bytes[18 + i] = static_cast<char>(record.recorded[i]);
    bytes[25] = static_cast<char>(record.flags);
    bytes[28] = 1;  // volume sequence number
    bytes[32] = static_cast<char>(record.identifier.size());
    memcpy(&bytes[33], record.identifier.data(), record.identifier.size());
    return bytes;
}

// A folder's "." and ".." records.
inline Record Self(uint32_t extent, uint32_t length = Sector)
{
    return {std::string(1, '\0'), 2, extent, length};
}

inline Record Parent(uint32_t extent, uint32_t length = Sector)
{
    return {std::string(1, '\1'), 2, extent, length};
}

class Writer {
public:
    explicit Writer(uint32_t sectors) : image(size_t{sectors} * Sector, '\0') {}

    // The primary descriptor, its root at rootExtent, and the terminator.
    void Descriptors(uint32_t rootExtent, uint32_t rootLength = Sector, const std::string& label = "TESTCD",
                     uint16_t blockSize = Sector, uint32_t volumeBlocks = 0)
    {
        std::string& d = image;
        size_t at = 16 * Sector;
        d[at] = 1;
        memcpy(&d[at + 1], "CD001", 5);
        d[at + 6] = 1;
        std::string identifier = label;
        identifier.resize(32, ' ');
        memcpy(&d[at + 40], identifier.data(), 32);
        PutBothEndian32(&d, at + 80, volumeBlocks != 0 ? volumeBlocks : Blocks(blockSize));
        PutBothEndian16(&d, at + 128, blockSize);
        std::string root = RecordBytes(Self(rootExtent, rootLength));
        memcpy(&d[at + 156], root.data(), root.size());
        at = 17 * Sector;
        d[at] = static_cast<char>(255);
        memcpy(&d[at + 1], "CD001", 5);
        d[at + 6] = 1;
    }

    uint32_t Blocks(uint16_t blockSize) const { return static_cast<uint32_t>(image.size() / blockSize); }

    // Records from a sector on, none across a sector's end.
    void Folder(uint32_t sector, const std::vector<Record>& records)
    {
        size_t at = size_t{sector} * Sector;
        for (const Record& record : records) {
            std::string bytes = RecordBytes(record);
            if (at % Sector + bytes.size() > Sector)
                at += Sector - at % Sector;
            Put(at, bytes);
            at += bytes.size();
        }
    }

    void Put(size_t at, const std::string& bytes)
    {
        if (image.size() < at + bytes.size())
            image.resize(at + bytes.size(), '\0');
        memcpy(&image[at], bytes.data(), bytes.size());
    }

    std::string image;
};

// The image in raw 2,352-byte sectors of mode 1 or 2 (form 1): sync,
// address and mode, a mode 2 subheader, the data, and zeros where the
// error codes go.
inline std::string Raw(const std::string& cooked, int mode)
{
    std::string raw;
    for (size_t at = 0; at + Sector <= cooked.size(); at += Sector) {
        size_t address = at / Sector + 150;
        auto bcd = [](size_t n) { return static_cast<char>((n / 10) << 4 | n % 10); };
        std::string sector = std::string(1, '\0') + std::string(10, '\xFF') + std::string(1, '\0');
        sector += bcd(address / 4500);
        sector += bcd(address / 75 % 60);
        sector += bcd(address % 75);
        sector += static_cast<char>(mode);
        if (mode == 2)
            sector += std::string("\0\0\x08\0\0\0\x08\0", 8);
        sector += cooked.substr(at, Sector);
        sector.resize(2352, '\0');
        raw += sector;
    }
    return raw;
}

}  // namespace cd_images

#endif

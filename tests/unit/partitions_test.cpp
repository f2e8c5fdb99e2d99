// Partition tables written by the test: the four entries of a master boot
// record, the chain of an extended partition's records, and chains that
// loop or leave the image.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/image_drive/partitions.h"

using host_drive::Partition;

namespace {

const uint64_t Sector = 512;

struct Entry {
    uint8_t type;
    uint32_t start;  // sectors
    uint32_t count;
};

// A disk of so many sectors with a signed table of up to four entries in
// the sector at each of tables' places.
class Disk {
public:
    explicit Disk(uint32_t sectors) : bytes(sectors * Sector, '\0') {}

    void Table(uint32_t sector, const std::vector<Entry>& entries, bool signed_ = true)
    {
        size_t at = sector * Sector;
        for (size_t i = 0; i < entries.size(); ++i) {
            size_t entry = at + 446 + 16 * i;
            bytes[entry + 4] = static_cast<char>(entries[i].type);
            for (int b = 0; b < 4; ++b) {
                bytes[entry + 8 + b] = static_cast<char>(entries[i].start >> (8 * b));
                bytes[entry + 12 + b] = static_cast<char>(entries[i].count >> (8 * b));
            }
        }
        if (signed_) {
            bytes[at + 510] = '\x55';
            bytes[at + 511] = '\xAA';
        }
    }

    // The partitions as "number:type@start+count" in sectors.
    std::string Partitions(bool* read = nullptr) const
    {
        char path[] = "/tmp/dirlist-disk-XXXXXX";
        int descriptor = mkstemp(path);
        EXPECT_GE(descriptor, 0);
        EXPECT_EQ(write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        std::vector<Partition> partitions;
        bool done = host_drive::ReadPartitions(descriptor, &partitions);
        close(descriptor);
        unlink(path);
        if (read != nullptr)
            *read = done;
        std::string text;
        char item[64];
        for (const Partition& p : partitions) {
            snprintf(item, sizeof item, "%u:%02x@%llu+%llu ", p.number, p.type,
                     static_cast<unsigned long long>(p.start / Sector),
                     static_cast<unsigned long long>(p.length / Sector));
            text += item;
        }
        return text;
    }

    std::string bytes;
};

TEST(Partitions, PrimariesThenLogicalDrivesInChainOrder)
{
    // Entry 3 is empty but keeps its number; the extended partition at
    // 1000 holds three records, the second without a drive, and its
    // records lie in any order on the disk.
    Disk disk(4000);
    disk.Table(0, {{0x06, 63, 400}, {0x83, 500, 400}, {0x00, 0, 0}, {0x0F, 1000, 3000}});
    disk.Table(1000, {{0x06, 63, 100}, {0x05, 2000, 500}});
    disk.Table(3000, {{0x00, 0, 0}, {0x05, 1500, 500}});
    disk.Table(2500, {{0x01, 10, 100}});
    bool read;
    EXPECT_EQ(disk.Partitions(&read), "1:06@63+400 2:83@500+400 4:0f@1000+3000 5:06@1063+100 6:01@2510+100 ");
    EXPECT_TRUE(read);
}

TEST(Partitions, ADriveAndALinkInAnyEntry)
{
    Disk disk(3000);
    disk.Table(0, {{0x85, 1000, 2000}});
    disk.Table(1000, {{0x00, 0, 0}, {0x05, 500, 500}, {0x0B, 2, 10}, {0x0C, 3, 10}});
    disk.Table(1500, {{0x0E, 1, 10}, {0x00, 0, 0}, {0x05, 1000, 10}, {0x0F, 200, 10}});
    disk.Table(2000, {{0x04, 1, 10}});
    EXPECT_EQ(disk.Partitions(), "1:85@1000+2000 5:0b@1002+10 6:0e@1501+10 7:04@2001+10 ");
}

TEST(Partitions, ChainsThatLoopOrLeaveTheImage)
{
    // A chain of two records whose second leads on to each place: the
    // chain ends there, with both drives.
    const struct {
        const char* what;
        uint32_t next;  // sectors from the extended partition's start
        size_t cut;     // bytes cut off the image's end
    } cases[] = {
        {"to itself", 500, 0},
        {"back to the first", 0, 0},
        {"off the image", 5000, 0},
        {"far off the image", 0xFFFFFFFF, 0},
        {"to the image's last bytes", 999, 100},
    };
    for (const auto& c : cases) {
        Disk disk(2000);
        disk.Table(0, {{0x05, 1000, 1000}});
        disk.Table(1000, {{0x06, 1, 10}, {0x05, 500, 10}});
        disk.Table(1500, {{0x06, 1, 10}, {0x05, c.next, 10}});
        disk.Table(1999, {{0x06, 1, 10}});
        disk.bytes.resize(disk.bytes.size() - c.cut);
        EXPECT_EQ(disk.Partitions(), "1:05@1000+1000 5:06@1001+10 6:06@1501+10 ") << c.what;
    }
    // An extended partition that starts at the master boot record has no
    // drives: the record is the table's, not the chain's.
    Disk itself(2000);
    itself.Table(0, {{0x06, 1, 10}, {0x05, 0, 100}});
    EXPECT_EQ(itself.Partitions(), "1:06@1+10 2:05@0+100 ");
    // An unsigned record ends the chain before it.
    Disk disk(2000);
    disk.Table(0, {{0x05, 1000, 1000}});
    disk.Table(1000, {{0x06, 1, 10}, {0x05, 500, 10}});
    disk.Table(1500, {{0x06, 1, 10}}, false);
    EXPECT_EQ(disk.Partitions(), "1:05@1000+1000 5:06@1001+10 ");
}

TEST(Partitions, OnlyTheFirstExtendedPartitionHasDrives)
{
    Disk disk(3000);
    disk.Table(0, {{0x05, 1000, 500}, {0x0F, 2000, 500}});
    disk.Table(1000, {{0x06, 1, 10}});
    disk.Table(2000, {{0x06, 1, 10}});
    EXPECT_EQ(disk.Partitions(), "1:05@1000+500 2:0f@2000+500 5:06@1001+10 ");
}

TEST(Partitions, WhichImagesHaveATable)
{
    Disk unsignedDisk(10);
    unsignedDisk.Table(0, {{0x06, 1, 5}}, false);
    bool read = true;
    EXPECT_EQ(unsignedDisk.Partitions(&read), "");
    EXPECT_FALSE(read);
    Disk shortDisk(1);
    shortDisk.Table(0, {{0x06, 1, 5}});
    shortDisk.bytes.resize(511);
    EXPECT_EQ(shortDisk.Partitions(&read), "");
    EXPECT_FALSE(read);
    // A signed record of empty entries is a table without partitions; an
    // extended partition whose record lies off the image has no drives.
    Disk empty(10);
    empty.Table(0, {});
    EXPECT_EQ(empty.Partitions(&read), "");
    EXPECT_TRUE(read);
    Disk off(10);
    off.Table(0, {{0x05, 100, 5}});
    EXPECT_EQ(off.Partitions(), "1:05@100+5 ");
}

TEST(Partitions, TypesOfFatAndOfExtendedPartitions)
{
    for (int type = 0; type < 256; ++type) {
        bool fat = type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0B || type == 0x0C || type == 0x0E;
        bool extended = type == 0x05 || type == 0x0F || type == 0x85;
        EXPECT_EQ(host_drive::IsFatPartitionType(static_cast<uint8_t>(type)), fat) << type;
        EXPECT_EQ(host_drive::IsExtendedPartitionType(static_cast<uint8_t>(type)), extended) << type;
    }
    std::vector<Partition> partitions = {{1, 0x06, 0, 0}, {5, 0x01, 0, 0}};
    EXPECT_EQ(host_drive::FindPartition(partitions, 5), &partitions[1]);
    EXPECT_EQ(host_drive::FindPartition(partitions, 2), nullptr);
}

}  // namespace

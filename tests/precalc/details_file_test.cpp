// The ".details" file of a 2-bit generation: records queued in batches of 16,384, written in queue order, the
// widening to two-byte records with its backup, and failed writes reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "precalc/details_file.h"
#include "precalc_fixtures.h"

TEST(DetailsFile, BatchesAreWrittenWhenFull)
{
    TScratchFolder folder("details");
    const std::string path = folder.Path() + "/QRrb.precalc.details";
    constexpr uint64_t RECORDS = 40000;
    TDetailsFile details;
    ASSERT_TRUE(details.Open(path, RECORDS, 1));
    ASSERT_EQ(ReadBytes(path), std::vector<uint8_t>(RECORDS, 0)) << "created zero-filled";

    // Records of a level in a scattered order, each index i holding i % 100 + 1.
    std::vector<uint64_t> order;
    for (uint64_t i = 0; i < TDetailsFile::BATCH + 1; ++i)
        order.push_back((i * 7919) % RECORDS);
    for (size_t i = 0; i < TDetailsFile::BATCH; ++i)
        ASSERT_TRUE(details.Set(order[i], static_cast<uint16_t>(order[i] % 100 + 1)));
    ASSERT_TRUE(details.Sync());
    EXPECT_EQ(ReadBytes(path), std::vector<uint8_t>(RECORDS, 0)) << "a batch not yet full stays queued";

    ASSERT_TRUE(details.Set(order.back(), static_cast<uint16_t>(order.back() % 100 + 1)));
    ASSERT_TRUE(details.Sync());
    std::vector<uint8_t> bytes = ReadBytes(path);
    for (size_t i = 0; i < TDetailsFile::BATCH; ++i)
        ASSERT_EQ(bytes[order[i]], order[i] % 100 + 1) << "record " << order[i];
    EXPECT_EQ(bytes[order.back()], 0) << "the new record is queued behind the written batch";

    ASSERT_TRUE(details.FlushPending());
    ASSERT_TRUE(details.Sync());
    bytes = ReadBytes(path);
    EXPECT_EQ(bytes[order.back()], order.back() % 100 + 1);

    // Reopened, the records stay; the widening keeps every record and the one-byte file as the backup.
    details.Close();
    ASSERT_TRUE(details.Open(path, RECORDS, 1));
    ASSERT_TRUE(details.WidenToTwoBytes());
    EXPECT_EQ(details.Width(), 2u);
    ASSERT_TRUE(details.Set(0, 4));
    ASSERT_TRUE(details.Set(3, 300));
    ASSERT_TRUE(details.FlushPending());
    ASSERT_TRUE(details.Sync());
    const std::vector<uint8_t> wide = ReadBytes(path);
    ASSERT_EQ(wide.size(), 2 * RECORDS);
    EXPECT_EQ(ReadBytes(path + ".BAK"), bytes) << "the one-byte records as they were";
    for (uint64_t i = 1; i < RECORDS; ++i) {
        const unsigned expected = i == 3 ? 300u : bytes[i];
        ASSERT_EQ(wide[2 * i] | wide[2 * i + 1] << 8, expected) << "record " << i;
    }
    EXPECT_EQ(wide[0], 4);

    // A second widening of a two-byte file is refused; a missing file cannot be widened (nothing is lost).
    EXPECT_FALSE(details.WidenToTwoBytes());
    EXPECT_FALSE(WidenFileTo16Bit(folder.Path() + "/missing", folder.Path() + "/missing.BAK"));
}

TEST(DetailsFile, FailedWritesAreReported)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no device that refuses writes";
    TDetailsFile details;
    ASSERT_TRUE(details.Open("/dev/full", 100, 1));
    for (size_t i = 0; i < TDetailsFile::BATCH; ++i)
        ASSERT_TRUE(details.Set(i % 100, 1));
    EXPECT_FALSE(details.Set(5, 1)) << "the full batch cannot be written";
    ASSERT_TRUE(details.Set(6, 1)) << "the queue was emptied into the failed batch";
    EXPECT_FALSE(details.FlushPending());
}

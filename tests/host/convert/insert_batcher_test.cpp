// The cut of a table's rows into multi-row INSERTs: at the row limit, before the row that would
// pass the byte limit or the smaller packet limit, a row larger than the byte limit alone; every
// size that of the INSERT as MySQL receives it.
#include "host/convert/insert_batcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

// 29 bytes; an INSERT of it as MySQL receives it is 31 bytes and its rows.
constexpr char kHead[] = "INSERT INTO `t` (`a`) VALUES ";

struct BatchCase {
  const char* name;
  int64_t max_rows;
  int64_t max_bytes;
  int64_t max_packet;
  std::vector<size_t> rows;  // each row's bytes as SQL text
  // The INSERTs written, each "<rows>@<rows before it>: " and its rows' sizes.
  std::string batches;
};

void PrintTo(const BatchCase& c, std::ostream* out) { *out << c.name; }

// The INSERTs that the batcher cuts `rows` into, written as BatchCase::batches.
std::string Batches(CZelInsertBatcher& batcher, const std::vector<size_t>& rows) {
  std::string written;
  std::string batch;
  // The texts are built by appending: GCC 12 warns falsely of -Wrestrict in Release for chains
  // of operator+ on temporaries.
  auto write = [&] {
    written.append(std::to_string(batcher.Rows())).append("@");
    written.append(std::to_string(batcher.Done())).append(":").append(batch).append(" ");
    batch.clear();
  };
  for (size_t bytes : rows) {
    batcher.Take(
        bytes,
        [&](bool after_another) {
          batch.append(after_another ? "," : " ").append(std::to_string(bytes));
        },
        write);
  }
  batcher.Finish(write);
  return written;
}

class InsertBatcherTest : public testing::TestWithParam<BatchCase> {};

TEST_P(InsertBatcherTest, CutsTheRowsAsTheLimitsSay) {
  const BatchCase& c = GetParam();
  CZelInsertBatcher batcher(kHead, c.max_rows, c.max_bytes, c.max_packet);
  EXPECT_EQ(Batches(batcher, c.rows), c.batches);
}

// Two rows of 10 bytes make an INSERT of 31 + 10 + 1 + 10 = 52 bytes.
INSTANTIATE_TEST_SUITE_P(
    Limits, InsertBatcherTest,
    testing::Values(
        BatchCase{"NoRowsNoInsert", 1000, 1000000, 1 << 20, {}, ""},
        BatchCase{"RowLimit", 2, 1000000, 1 << 20, {1, 2, 3, 4, 5}, "2@0: 1,2 2@2: 3,4 1@4: 5 "},
        BatchCase{"OneRowEach", 1, 1000000, 1 << 20, {1, 2}, "1@0: 1 1@1: 2 "},
        BatchCase{
            "ByteLimitReachedExactly", 1000, 52, 1 << 20, {10, 10, 10}, "2@0: 10,10 1@2: 10 "},
        BatchCase{
            "ByteLimitPassedByOne", 1000, 51, 1 << 20, {10, 10, 10}, "1@0: 10 1@1: 10 1@2: 10 "},
        BatchCase{
            "PacketLimitBelowTheByteLimit", 1000, 1000000, 52, {10, 10, 10}, "2@0: 10,10 1@2: 10 "},
        BatchCase{"PacketLimitBelowTheByteLimitPassedByOne",
                  1000,
                  1000000,
                  51,
                  {10, 10, 10},
                  "1@0: 10 1@1: 10 1@2: 10 "},
        BatchCase{
            "ByteLimitBelowThePacketLimit", 1000, 51, 52, {10, 10, 10}, "1@0: 10 1@1: 10 1@2: 10 "},
        BatchCase{"ARowPastTheByteLimitGoesAlone",
                  1000,
                  60,
                  1 << 20,
                  {10, 100, 10, 10},
                  "1@0: 10 1@1: 100 2@2: 10,10 "},
        BatchCase{"RowAndByteLimitsTogether",
                  2,
                  52,
                  1 << 20,
                  {10, 10, 30, 1, 1, 1},
                  "2@0: 10,10 1@2: 30 2@3: 1,1 1@5: 1 "}),
    [](const testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

// A row fits the packet limit while its INSERT alone, the command byte and ";" included, is no
// larger; the batch's own limits do not matter.
TEST(InsertBatcherPacketTest, ARowFitsWhileItsInsertAloneIsNoLargerThanThePacket) {
  // 35 bytes: a row of 2004 bytes makes an INSERT of 1 + 35 + 2004 + 1 bytes.
  const CZelInsertBatcher batcher("INSERT INTO `a``b` (`c``d`) VALUES ", 1, 1, 2041);
  EXPECT_EQ(batcher.AloneBytes(2004), 2041u);
  EXPECT_TRUE(batcher.FitsPacket(2004));
  EXPECT_FALSE(batcher.FitsPacket(2005));
}

}  // namespace

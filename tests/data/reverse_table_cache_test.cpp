#include "data/reverse_table_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "data/code_page_tables.h"
#include "data/encoding.h"
#include "data/variant.h"

namespace zel {
namespace {

TEST(ReverseTableCacheTest, BuildsFromTheForwardTable) {
  auto table = GetReverseTable(kEncodingLatin2);
  const char16_t* forward = ByteToUnicodeTable(kEncodingLatin2);
  for (int b = 1; b < 256; ++b) EXPECT_EQ((*table)[forward[b]], b) << b;
  EXPECT_EQ((*table)[0x20AC], '?');
  EXPECT_EQ((*table)[0xD800], '?');
  // A hit returns the cached table.
  EXPECT_EQ(GetReverseTable(kEncodingLatin2), table);
}

TEST(ReverseTableCacheTest, KeepsATableAliveAfterItsSlotIsReused) {
  auto held = GetReverseTable(kEncodingCp1250);
  // Five other encodings take every slot.
  for (uint32_t e : {3u, 4u, 5u, 8u, 9u, 10u}) GetReverseTable(e);
  EXPECT_EQ((*held)[0x0160], 0x8A);  // Š in cp1250, still readable
  auto again = GetReverseTable(kEncodingCp1250);
  EXPECT_EQ(*again, *held);
}

TEST(ReverseTableCacheTest, ServesSeveralThreadsAtOnce) {
  // More encodings than slots, so the threads also rebuild and replace tables under each
  // other. Each converts a text whose bytes it knows.
  struct Expect {
    uint32_t encoding;
    const char16_t* text;
    const char* bytes;
  };
  const Expect cases[] = {
      {kEncodingLatin2, u"\u0141\u00f3d\u017a",
       "\xa3\xf3"
       "d\xbc"},
      {kEncodingCp1251, u"\u041f\u0440\u0438", "\xcf\xf0\xe8"},
      {kEncodingKoi8r, u"\u041f\u0440\u0438", "\xf0\xd2\xc9"},
      {kEncodingGreek, u"\u03b1\u03b2", "\xe1\xe2"},
      {kEncodingHebrew, u"\u05d0", "\xe0"},
      {kEncodingCp866, u"\u0410", "\x80"},
      {kEncodingAnsi, u"\u20ac", "\x80"},
      {kEncodingTis620, u"\u0e01", "\xa1"},
  };
  std::vector<std::thread> threads;
  std::vector<int> failures(std::size(cases), 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 200; ++round) {
        CZelVariant v(cases[i].text, 2);
        const char* bytes = v.GetString(cases[i].encoding);
        if (!bytes || std::string(bytes) != cases[i].bytes) ++failures[i];
      }
    });
  }
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(failures[i], 0) << cases[i].encoding;
}

}  // namespace
}  // namespace zel

#include "host/base/visible_text.h"

#include <gtest/gtest.h>

#include "host/base/sentence_text.h"

namespace {

// The texts are std::string, so that the case with a NUL inside keeps its full length.
struct VisibleCase {
  const char* what;
  std::string text;
  std::string visible;
};

// Each character a terminal acts on, and text it shows as it is.
const VisibleCase kVisibleCases[] = {
    {"escape", "a\x1b[2Jb", "a\\x1b[2Jb"},
    {"carriage return", "a\rb", "a\\x0db"},
    {"line feed", "a\nb", "a\\x0ab"},
    {"tab", "a\tb", "a\\x09b"},
    {"nul", std::string("a\0b", 3), "a\\x00b"},
    {"delete", "a\x7fz", "a\\x7fz"},
    {"next line (C1)", "a\xc2\x85z", "a\\u{85}z"},
    {"control sequence introducer (C1)", "\xc2\x9b[2J", "\\u{9B}[2J"},
    {"right-to-left override", "a\xe2\x80\xaez", "a\\u{202E}z"},
    {"left-to-right isolate", "a\xe2\x81\xa6z", "a\\u{2066}z"},
    {"right-to-left mark", "\xe2\x80\x8f", "\\u{200F}"},
    {"the ends of the C1 range", "\xc2\x80\xc2\x9f\xc2\xa0", "\\u{80}\\u{9F}\xc2\xa0"},
    {"beside the bidirectional ranges",
     "\xe2\x80\x8d\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
     "\xe2\x80\x8d\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
    {"stray continuation byte", "a\x80z", "a\\x80z"},
    {"lone lead byte", "a\xff", "a\\xff"},
    {"cut sequence", "a\xe2\x80", "a\\xe2\\x80"},
    {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
    {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
    {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    {"backslash stays", "a\\x1b", "a\\x1b"},
    {"plain non-ASCII", "caf\xc3\xa9 \xd0\x96 \xf0\x9f\x98\x80",
     "caf\xc3\xa9 \xd0\x96 \xf0\x9f\x98\x80"},
    {"no-break space stays", "a\xc2\xa0z", "a\xc2\xa0z"},
    {"empty", "", ""},
};

TEST(VisibleTextTest, EscapesWhatATerminalWouldActOn) {
  // A real ESC and the four characters \x1b give the same result, so the escaping cannot be
  // undone.
  for (const auto& c : kVisibleCases) {
    EXPECT_EQ(VisibleText(c.text), c.visible) << c.what;
    // Escaped text holds nothing left to escape.
    EXPECT_EQ(VisibleText(c.visible), c.visible) << c.what;
  }
}

// A name from the database stands in a sentence on one line and cannot retitle the terminal.
TEST(VisibleTextTest, QuotedNamesAreVisible) {
  EXPECT_EQ(Quoted("a\x1b]0;x\x07\nb"), "\"a\\x1b]0;x\\x07\\x0ab\"");
  // The UTF-16 form of Quoted must give the same escapes as the UTF-8 one.
  EXPECT_EQ(Quoted(std::u16string(u"t\u202e")), "\"t\\u{202E}\"");
  EXPECT_EQ(Quoted("shop.db"), "\"shop.db\"");
}

}  // namespace

#include "base/TextLines.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace talvor {
namespace {

using Lines = std::vector<std::string>;

TEST(TextLines, EveryLineEndAndTheMarksAroundTheText) {
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\nb", {"a", "b"}},                     // the last line lacks its end
      {"a\n\nb", {"a", "", "b"}},               // an empty line stays a line
      {"a\r\r\nb", {"a", "", "b"}},             // CR, then CR LF
      {"\xEF\xBB\xBFRUN\r\n", {"RUN"}},         // byte order mark skipped
      {"a\r\nb\x1a" "c\r\n", {"a", "b"}},       // Ctrl-Z ends the text
      {"\x1a" "a", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(TextLines(c.bytes), c.lines) << c.bytes;
}

TEST(TextLines, ALongLineKeepsItsFirst255CharactersAndNoMore) {
  const std::string longLine(300, 'x');
  const Lines lines = TextLines(longLine + "\nnext");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(255, 'x'));
  EXPECT_EQ(lines[1], "next") << "the rest is skipped, not read as a line";
  // Characters count, not bytes: 255 umlauts in UTF-8 are 510 bytes.
  std::string umlauts;
  for (int i = 0; i < 300; ++i) umlauts += "\xC3\xA4";
  EXPECT_EQ(TextLines(umlauts), Lines{std::string(255, '\x84')});
}

TEST(TextLines, Utf8WhenItDecodesOtherwiseCodePage437) {
  // "Köln" in UTF-8 and in code page 437; a euro sign has no code page 437 form.
  EXPECT_EQ(TextLines("K\xC3\xB6ln \xE2\x82\xAC"), Lines{"K\x94ln ?"});
  EXPECT_EQ(TextLines("K\x94ln"), Lines{"K\x94ln"});
  // One byte that is no UTF-8 makes the whole file code page 437.
  EXPECT_EQ(TextLines("\xC3\xB6\n\x94"), (Lines{"\xC3\xB6", "\x94"}));
}

TEST(NameCoding, CodePage437AndUtf8BothWays) {
  EXPECT_EQ(Cp437ToUtf8("RADIO\x84.MEM"), "RADIO\xC3\xA4.MEM");
  EXPECT_EQ(Utf8ToCp437("RADIO\xC3\xA4.MEM"), "RADIO\x84.MEM");
  EXPECT_EQ(Cp437ToUtf8("\xB3"), "\xE2\x94\x82");  // box-drawing vertical line
  for (int c = 1; c < 256; ++c) {
    const std::string one(1, static_cast<char>(c));
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(one)), one) << c;
  }
  EXPECT_FALSE(IsUtf8("\xC0\xAF")) << "overlong";
  EXPECT_FALSE(IsUtf8("\xED\xA0\x80")) << "surrogate";
  EXPECT_FALSE(IsUtf8("\xE2\x82")) << "cut short";
  EXPECT_EQ(Utf8ToCp437("\xFF" "a"), "?a");
}

// Text handed to other programs follows LC_CTYPE: all of code page 437 in a
// UTF-8 locale, ASCII and "?" in the C locale.
TEST(NameCoding, CodePage437ToTheLocalesEncoding) {
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  if (std::setlocale(LC_CTYPE, "C.UTF-8")) {
    EXPECT_EQ(Cp437ToLocale(all), Cp437ToUtf8(all));
  } else {
    ADD_FAILURE() << "no C.UTF-8 locale";
  }
  ASSERT_TRUE(std::setlocale(LC_CTYPE, "C"));
  EXPECT_EQ(Cp437ToLocale("ls -l R\x84" "DIO\x94\xFB*.MEM"), "ls -l R?DIO??*.MEM");
  EXPECT_EQ(Cp437ToLocale(all.substr(0, 128)), all.substr(0, 128));
  std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
}  // namespace talvor

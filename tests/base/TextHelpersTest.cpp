#include <gtest/gtest.h>

#include <optional>

#include "console/CommandLine.h"
#include "console/Console.h"

namespace talvor {
namespace {

TEST(WordOf, TakesTheNthRunOfNonSeparators) {
  struct Case {
    std::string_view text;
    int n;
    std::string_view separators;
    std::string_view word;
  } cases[] = {
      {"VFO 14250", 1, kBlankTab, "VFO"},
      {"VFO 14250", 2, kBlankTab, "14250"},
      {"VFO 14250", 3, kBlankTab, ""},
      {"  \t LOCK \t\t ON  ", 1, kBlankTab, "LOCK"},
      {"  \t LOCK \t\t ON  ", 2, kBlankTab, "ON"},
      {"SET COLOR=RED", 3, kBlankTabEq, "RED"},
      {"SET COLOR=RED", 2, kBlankTab, "COLOR=RED"},
      {"", 1, kBlankTab, ""},
      {"   ", 1, kBlankTab, ""},
      {"A B", 0, kBlankTab, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WordOf(c.text, c.n, c.separators), c.word) << '"' << c.text << "\" word " << c.n;
}

TEST(TextHelpers, TrimDropPadAndTabs) {
  EXPECT_EQ(TrimLeft(" \t X Y \t", kBlankTab), "X Y \t");
  EXPECT_EQ(TrimRight(" \t X Y \t", kBlankTab), " \t X Y");
  EXPECT_EQ(TrimBoth(" \t X Y \t", kBlankTab), "X Y");
  EXPECT_EQ(TrimBoth(" \t ", kBlankTab), "");

  EXPECT_EQ(DropFirstWord("  SHELL  ls -l  *.MEM", kBlankTab), "ls -l  *.MEM");
  EXPECT_EQ(DropFirstWord("SHELL", kBlankTab), "");
  EXPECT_EQ(DropFirstWord("SH\t\tVER", kBlankTab), "VER");
  EXPECT_EQ(DropFirstWord("", kBlankTab), "");

  EXPECT_EQ(PadOrCut("AB", 5), "AB   ");
  EXPECT_EQ(PadOrCut("ABCDEFG", 3), "ABC");
  EXPECT_EQ(PadOrCut("", 0), "");

  EXPECT_EQ(TabsToBlanks("\tA\t\tB"), " A  B");
}

TEST(ExpandTabs, StopsAtColumnsOneNinthSeventeenth) {
  struct Case {
    std::string_view text;
    std::string_view expanded;
  } cases[] = {
      {"\tX", "        X"},                    // X in column 9
      {"A\tX", "A       X"},                    // column 9
      {"1234567\tX", "1234567 X"},            // one blank reaches column 9
      {"12345678\tX", "12345678        X"},     // from column 9 on to column 17
      {"A\t\tX", "A               X"},          // column 17
      {"no tabs", "no tabs"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandTabs(c.text, 8), c.expanded) << c.text;
  EXPECT_EQ(ExpandTabs("AB\tC", 4), "AB  C");
  EXPECT_EQ(ExpandTabs(std::string(300, '\t'), 8).size(), kMaxText);
}

TEST(UpperCase, LettersAndTheThreeUmlauts) {
  EXPECT_EQ(UpperCase("so on"), "SO ON");
  EXPECT_EQ(UpperCase("az AZ 09 {}`@"), "AZ AZ 09 {}`@");
  EXPECT_EQ(UpperCase("\x84\x94\x81"), "\x8E\x99\x9A");
  // Other accented letters of code page 437 stay as they are (é 82h, å 86h).
  EXPECT_EQ(UpperCase("\x82\x86\x8E"), "\x82\x86\x8E");
}

TEST(TextHelpers, TwoDigitsAndPrefix) {
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(7), "07");
  EXPECT_EQ(TwoDigits(10), "10");
  EXPECT_EQ(TwoDigits(255), "255");
  EXPECT_TRUE(IsPrefixOf("SO", "SOUND"));
  EXPECT_TRUE(IsPrefixOf("SOUND", "SOUND"));
  EXPECT_FALSE(IsPrefixOf("SOUNDS", "SOUND"));
  EXPECT_FALSE(IsPrefixOf("", "SOUND"));
}

TEST(ParseNumber, Table) {
  struct Case {
    std::string_view text;
    std::optional<int32_t> value;  // empty: not a number
  } cases[] = {
      {"42", 42},
      {"   42", 42},
      {"42 ", std::nullopt},  // a trailing blank is not part of a number
      {"-7", -7},
      {"+7", 7},
      {"$1F", 31},
      {"$1f", 31},
      {"-$10", -16},
      {"$FFFFFFFF", -1},              // all 32 bits
      {"$100000000", std::nullopt},  // beyond 32 bits
      {"$", std::nullopt},
      {"-", std::nullopt},
      {"+$", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"ABC", std::nullopt},
      {"12X", std::nullopt},
      {"1.5", std::nullopt},
      {"\t42", std::nullopt},  // only blanks are skipped
      {"2147483647", 2147483647},
      {"-2147483647", -2147483647},
      {"2147483648", std::nullopt},
      {"99999999999", std::nullopt},  // 11 digits, above the range
      {"0", 0},
      {"007", 7},
      // Zero in each of its spellings is a number, not a failed read.
      {"-0", 0},
      {"$0", 0},
      {"  -$000", 0},
      // Only the first 11 characters count.
      {"123456789012", std::nullopt},  // cut to 12345678901: out of range
      {"         42", 42},             // 9 blanks + 2 digits = 11
      {"          42", 4},             // the 2 is the 12th character
      {"00000000042x", 42},            // the x lies beyond the 11
  };
  for (const Case& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace talvor

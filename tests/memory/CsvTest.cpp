// The RFC 4180 splitter and writer, and the row PUT writes for a channel.
#include <gtest/gtest.h>

#include "base/Csv.h"
#include "memory/MemoryCsv.h"

namespace talvor::test {
namespace {

using Fields = std::vector<std::string>;

struct Expected {
  int line;
  Fields fields;
  CsvFault fault = CsvFault::None;
};

void ExpectRecords(std::string_view text, const std::vector<Expected>& expected) {
  const std::vector<CsvRecord> records = SplitCsv(text);
  ASSERT_EQ(records.size(), expected.size()) << text;
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].line, expected[i].line) << text << " record " << i;
    EXPECT_EQ(records[i].fields, expected[i].fields) << text << " record " << i;
    EXPECT_EQ(records[i].fault, expected[i].fault) << text << " record " << i;
  }
}

TEST(SplitCsv, FieldsQuotingAndLineEnds) {
  const struct {
    std::string_view text;
    std::vector<Expected> records;
  } table[] = {
      {"a,b,c", {{1, {"a", "b", "c"}}}},
      {"a,b\r\nc,d\r\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
      {"a\nb\rc\r\n", {{1, {"a"}}, {2, {"b"}}, {3, {"c"}}}},  // LF and CR alone end records too
      {",,", {{1, {"", "", ""}}}},
      {"a,", {{1, {"a", ""}}}},  // a comma at the very end opens an empty field
      {"a,\r\nb", {{1, {"a", ""}}, {2, {"b"}}}},
      {"\"a,b\",c", {{1, {"a,b", "c"}}}},
      {"\"say \"\"hi\"\"\",x", {{1, {"say \"hi\"", "x"}}}},
      {"\"\",\"\"\"\"", {{1, {"", "\""}}}},
      {"\"two\r\nlines\",x\r\nnext", {{1, {"two\r\nlines", "x"}}, {3, {"next"}}}},
      {"\"lf\nonly\"", {{1, {"lf\nonly"}}}},
      {"a\r\n\r\n\r\nb", {{1, {"a"}}, {4, {"b"}}}},  // empty lines hold no record
      {" a , b ", {{1, {" a ", " b "}}}},        // blanks belong to the field
      {"14\" dish,x", {{1, {"14\" dish", "x"}}}},  // a quote inside an unquoted field stands for itself
      {"\"ab\"c,d\r\ne", {{1, {"ab"}, CsvFault::TextAfterQuote}, {2, {"e"}}}},
      {"\"ab\" ,d", {{1, {"ab"}, CsvFault::TextAfterQuote}}},
      // An unclosed quote costs its own line only.
      {"1,\"open\r\n2,x\r\n", {{1, {"1", "open\r\n2,x\r\n"}, CsvFault::UnclosedQuote}, {2, {"2", "x"}}}},
      {"\"open", {{1, {"open"}, CsvFault::UnclosedQuote}}},
      {"", {}},
  };
  for (const auto& c : table) ExpectRecords(c.text, c.records);
}

TEST(SplitCsv, ARecordKeepsItsTextWithoutTheLineEnd) {
  const std::vector<CsvRecord> records = SplitCsv("1,\"a\r\nb\",c\r\n\"x\"y,z\r\n2,\"open\r\nlast");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].text, "1,\"a\r\nb\",c");
  EXPECT_EQ(records[1].text, "\"x\"y,z");
  EXPECT_EQ(records[1].line, 3);
  EXPECT_EQ(records[2].text, "2,\"open");
  EXPECT_EQ(records[2].line, 4);
  EXPECT_EQ(records[3].text, "last");
  EXPECT_EQ(records[3].line, 5);
}

// Whatever the fields hold, a line written of them splits into them again.
TEST(CsvLine, QuotesOnlyWhatNeedsItAndSplitsBackIntoTheSameFields) {
  const struct {
    Fields fields;
    std::string_view line;
  } table[] = {
      {{"a", "b"}, "a,b"},
      {{"", ""}, ","},
      {{"a,b"}, "\"a,b\""},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"two\r\nlines", "x"}, "\"two\r\nlines\",x"},
      {{"cr\ronly"}, "\"cr\ronly\""},
      {{" blank "}, " blank "},
      {{"\xC3\xA4"}, "\xC3\xA4"},
  };
  for (const auto& c : table) {
    EXPECT_EQ(CsvLine(c.fields), c.line);
    const std::vector<CsvRecord> back = SplitCsv(CsvLine(c.fields));
    ASSERT_EQ(back.size(), 1u) << c.line;
    EXPECT_EQ(back[0].fields, c.fields) << c.line;
  }
}

TEST(CsvMegahertz, HertzOfAFrequencyInMegahertz) {
  const struct {
    std::string_view text;
    std::optional<int64_t> hz;
  } table[] = {
      {"146.520000", 146'520'000},
      {" 146.52 ", 146'520'000},
      {"146", 146'000'000},
      {"146.", 146'000'000},
      {".5", 500'000},
      {"7.0500015", 7'050'001},  // below the hertz dropped
      {"0", 0},
      {"", std::nullopt},
      {".", std::nullopt},
      {"146,52", std::nullopt},
      {"-1.0", std::nullopt},
      {"+1.0", std::nullopt},
      {"1e6", std::nullopt},
      {"146.52.1", std::nullopt},
      {"14.25 MHz", std::nullopt},
  };
  for (const auto& c : table) EXPECT_EQ(CsvMegahertz(c.text), c.hz) << c.text;
  // However many digits, a frequency stays a number beyond every range.
  EXPECT_GT(*CsvMegahertz("99999999999999999999.9"), int64_t{10'000'000'000});
}

cat::MrAnswer Mr(const char* hz, char mode) { return *cat::DecodeMr(std::string("MR0095") + hz + mode + "00000", 100); }

TEST(CsvChannelRow, ColumnsAsChirpReadsThem) {
  const std::string defaults = ",,88.5,88.5,023,NN,";  // Tone to DtcsPolarity
  const struct {
    int index;
    cat::MrAnswer rx;
    std::optional<cat::MrAnswer> tx;
    std::vector<std::string> notes;
    std::string row;
  } table[] = {
      {0, Mr("00146520000", '4'), {}, {"2m call"}, "0,2m call,146.520000,,0.000000" + defaults + "FM,5.00,,2m call,,,,"},
      {7, Mr("00007050000", '1'), {}, {}, "7,,7.050000,,0.000000" + defaults + "LSB,5.00,,,,,,"},
      {8, Mr("00014250005", '2'), {}, {}, "8,,14.250005,,0.000000" + defaults + "USB,5.00,,,,,,"},
      {9, Mr("00007010000", '7'), {}, {}, "9,,7.010000,,0.000000" + defaults + "NCW,5.00,,,,,,"},
      {10, Mr("00014085000", '6'), {}, {}, "10,,14.085000,,0.000000" + defaults + "RTTY,5.00,,,,,,"},
      {11, Mr("00001000000", '5'), {}, {}, "11,,1.000000,,0.000000" + defaults + "AM,5.00,,,,,,"},
      {12, Mr("00007020000", '3'), {}, {}, "12,,7.020000,,0.000000" + defaults + "CW,5.00,,,,,,"},
      // A mode digit without a name: the band plan's mode, as GET would take it.
      {13, Mr("00014020000", '0'), {}, {}, "13,,14.020000,,0.000000" + defaults + "CW,5.00,,,,,,"},
      // Split only where the transmit half is filled and elsewhere.
      {95, Mr("00029620000", '4'), Mr("00029520000", '4'), {},
       "95,,29.620000,split,29.520000" + defaults + "FM,5.00,,,,,,"},
      {96, Mr("00029620000", '4'), Mr("00029620000", '4'), {}, "96,,29.620000,,0.000000" + defaults + "FM,5.00,,,,,,"},
      {97, Mr("00029620000", '4'), Mr("00000000000", '0'), {}, "97,,29.620000,,0.000000" + defaults + "FM,5.00,,,,,,"},
      // Name: the note's first 8 characters, blanks around them dropped, never
      // ending inside a quoted word; Comment: the note lines joined by a
      // blank, without the "\" that ran them on; quoted where a field needs
      // it; UTF-8, a character never cut.
      {1, Mr("00014250000", '2'), {}, {"Net, Sunday 20 m"}, "1,\"Net, Sun\",14.250000,,0.000000" + defaults +
                                                                  "USB,5.00,,\"Net, Sunday 20 m\",,,,"},
      {2, Mr("00014250000", '2'), {}, {"abc     xyz"}, "2,abc,14.250000,,0.000000" + defaults + "USB,5.00,,abc     xyz,,,,"},
      {3, Mr("00014250000", '2'), {}, {"say \"hi\""}, "3,\"say \"\"hi\"\"\",14.250000,,0.000000" + defaults +
                                                            "USB,5.00,,\"say \"\"hi\"\"\",,,,"},
      {4, Mr("00014250000", '2'), {}, {"first\\", "second"}, "4,first se,14.250000,,0.000000" + defaults +
                                                                   "USB,5.00,,first second,,,,"},
      {6, Mr("00014250000", '2'), {}, {"20 m net\\", "", "Sunday\\", "10:00 UTC\\"},
       "6,20 m net,14.250000,,0.000000" + defaults + "USB,5.00,,20 m net Sunday 10:00 UTC,,,,"},
      {14, Mr("00014250000", '2'), {}, {"   leading"}, "14,leading,14.250000,,0.000000" + defaults +
                                                          "USB,5.00,,   leading,,,,"},
      {15, Mr("00014250000", '2'), {}, {"80 m \"ragchew\" net"}, "15,80 m,14.250000,,0.000000" + defaults +
                                                                    "USB,5.00,,\"80 m \"\"ragchew\"\" net\",,,,"},
      {16, Mr("00014250000", '2'), {}, {"\"QRP\" 40m"}, "16,\"\"\"QRP\"\" 40\",14.250000,,0.000000" + defaults +
                                                          "USB,5.00,,\"\"\"QRP\"\" 40m\",,,,"},
      {17, Mr("00014250000", '2'), {}, {"Stra\xE1" "e 1"}, "17,Stra\xC3\x9F" "e 1,14.250000,,0.000000" + defaults +
                                                         "USB,5.00,,Stra\xC3\x9F" "e 1,,,,"},
      {5, Mr("00014250000", '2'), {}, {"F\x84hre"}, "5,F\xC3\xA4hre,14.250000,,0.000000" + defaults +
                                                         "USB,5.00,,F\xC3\xA4hre,,,,"},
  };
  for (const auto& c : table) {
    EXPECT_EQ(CsvChannelRow(c.index, c.rx, c.tx ? &*c.tx : nullptr, c.notes), c.row) << c.index;
    // Every row has as many fields as the header.
    const std::vector<CsvRecord> split = SplitCsv(c.row);
    ASSERT_EQ(split.size(), 1u);
    EXPECT_EQ(split[0].fields.size(), SplitCsv(kCsvHeader)[0].fields.size()) << c.index;
  }
}

}  // namespace
}  // namespace talvor::test

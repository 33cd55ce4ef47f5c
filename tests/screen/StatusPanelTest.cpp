#include "screen/StatusPanel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>

#include "tests/screen/StatusPanelGolden.h"

namespace talvor {
namespace {

// The few characters of the frame, UTF-8 to code page 437; ASCII stays.
std::string ToCp437(std::string_view utf8) {
  static const std::map<char32_t, uint8_t> kBox{
      {U'╔', 201}, {U'═', 205}, {U'╗', 187}, {U'║', 186}, {U'╠', 204}, {U'╣', 185},
      {U'╟', 199}, {U'─', 196}, {U'┬', 194}, {U'╢', 182}, {U'│', 179}, {U'┴', 193},
      {U'└', 192}, {U'┘', 217}, {U'╧', 207}, {U'╚', 200}, {U'╝', 188}, {U'█', 219}};
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    char32_t cp = c & 0x0F;  // three-byte sequences only: the box characters
    cp = (cp << 6) | (utf8[i + 1] & 0x3F);
    cp = (cp << 6) | (utf8[i + 2] & 0x3F);
    i += 3;
    out += static_cast<char>(kBox.at(cp));
  }
  return out;
}

constexpr uint8_t Attr(int fg, int bg, bool blink = false) {
  return static_cast<uint8_t>(fg | (bg << 4) | (blink ? 0x80 : 0));
}

struct PanelTest : ::testing::Test {
  TextScreen s{25};
  PanelStyle color{ColorScheme{}, true};
  PanelStyle mono{ColorScheme{}, false};
  PanelScale hf = ComputeScale(30, 30000);

  std::string Cells(int column, int row, int n) const { return s.RowText(row).substr(column - 1, n); }
  // The command area as it was: rows 19 to the last, characters and attributes.
  std::vector<Cell> Below18() const {
    std::vector<Cell> out;
    for (int r = 19; r <= s.Rows(); ++r)
      for (int c = 1; c <= 80; ++c) out.push_back(s.At(c, r));
    return out;
  }
};

struct FrameCase {
  const char* what;
  int32_t minRx, maxRx;
  const char* name;
  const std::array<std::string_view, 18>* golden;
};

TEST_F(PanelTest, FrameMatchesTheRowsCharacterForCharacter) {
  const FrameCase cases[] = {
      {"default rigSpec", 30, 9999999, "Uknown", &golden::kFrameDefaultLimits},
      {"30 to 29 700 kHz still ends at 30 MHz", 30, 29700, "TS-440", &golden::kFrame30To29700},
  };
  for (const auto& c : cases) {
    for (const PanelStyle* style : {&color, &mono}) {
      SCOPED_TRACE(std::string(c.what) + (style->colorEnabled ? " colour" : " mono"));
      s.Put(1, 22, "left over from before", 0x07);
      PanelScale scale = ComputeScale(c.minRx, c.maxRx);
      DrawFrame(s, *style, c.name, scale.scaleStart, scale.kHzPerCell);
      for (int row = 1; row <= 18; ++row)
        EXPECT_EQ(s.RowText(row), ToCp437((*c.golden)[row - 1])) << "row " << row;
      for (int row = 19; row <= 25; ++row) EXPECT_EQ(s.RowText(row), std::string(80, ' '));
      EXPECT_EQ(s.CursorColumn(), 1);
      EXPECT_EQ(s.CursorRow(), 21);
      EXPECT_EQ(s.WindowRect(), (Rect{1, 1, 80, 25}));
    }
  }
}

TEST_F(PanelTest, ShortNameIsPaddedSoTheFrameKeepsItsShape) {
  DrawFrame(s, color, "TS50", 0, 500);
  EXPECT_EQ(Cells(29, 2, 19), "TS50   INFORMATION:");
  EXPECT_EQ(s.At(80, 2).ch, 186);
  EXPECT_EQ(Cells(48, 2, 32), std::string(32, ' '));
}

TEST_F(PanelTest, FrameColours) {
  DrawFrame(s, color, "Uknown", 0, 500);
  EXPECT_EQ(s.At(1, 1).attr, Attr(7, 1)) << "frame: NormText on InfoBack";
  EXPECT_EQ(s.At(40, 9).attr, Attr(7, 1)) << "the whole panel area has the blue background";
  EXPECT_EQ(s.At(5, 2).attr, Attr(12, 1)) << "V1.47 in Clock";
  EXPECT_EQ(s.At(9, 2).attr, Attr(12, 1));
  EXPECT_EQ(s.At(10, 2).attr, Attr(7, 1));
  EXPECT_EQ(s.At(29, 2).attr, Attr(2, 1)) << "name in green";
  EXPECT_EQ(s.At(47, 2).attr, Attr(2, 1));
  EXPECT_EQ(s.At(48, 2).attr, Attr(7, 1));
  EXPECT_EQ(s.At(10, 6).attr, Attr(2, 1)) << "FreqScale";
  EXPECT_EQ(s.At(70, 6).attr, Attr(2, 1));
  EXPECT_EQ(s.At(71, 6).attr, Attr(7, 1));
  EXPECT_EQ(s.At(26, 12).attr, Attr(2, 1)) << "RitScale";
  EXPECT_EQ(s.At(76, 12).attr, Attr(2, 1));
  EXPECT_EQ(s.At(1, 19).attr, Attr(7, 0)) << "below the panel: NormText on NormBack";
  EXPECT_EQ(s.TextAttr(), Attr(7, 0));

  ColorScheme changed;
  changed.Set(static_cast<int>(Element::InfoBack), 4);
  changed.Set(static_cast<int>(Element::FreqScale), 14);
  DrawFrame(s, PanelStyle{changed, true}, "Uknown", 0, 500);
  EXPECT_EQ(s.At(1, 1).attr, Attr(7, 4));
  EXPECT_EQ(s.At(15, 6).attr, Attr(14, 4));
}

TEST_F(PanelTest, MonochromeFrameUsesTheCurrentColoursAndBrightName) {
  DrawFrame(s, mono, "Uknown", 0, 500);
  EXPECT_EQ(s.At(1, 1).attr, Attr(7, 0));
  EXPECT_EQ(s.At(5, 2).attr, Attr(7, 0));
  EXPECT_EQ(s.At(29, 2).attr, Attr(15, 0)) << "the name stands out in high intensity";
  EXPECT_EQ(s.At(48, 2).attr, Attr(7, 0));
  EXPECT_EQ(s.At(10, 6).attr, Attr(7, 0));
}

TEST(ScaleTest, ComputeScale) {
  struct Case {
    int32_t minRx, maxRx, start, end, perCell;
  } cases[] = {
      {30, 30000, 0, 30, 500},          {30, 9999999, 0, 10002, 166700},
      {30, 29700, 0, 30, 500},          {144000, 146000, 144, 150, 100},
      {144000, 1300000, 144, 1302, 19300}, {6000, 6000, 6, 6, 0},
      {6000, 5000, 6, 6, 0},            {12000, 5000, 12, 6, -100},
  };
  for (const auto& c : cases) {
    PanelScale sc = ComputeScale(c.minRx, c.maxRx);
    EXPECT_EQ(sc.scaleStart, c.start) << c.minRx << "-" << c.maxRx;
    EXPECT_EQ(sc.scaleEnd, c.end) << c.minRx << "-" << c.maxRx;
    EXPECT_EQ(sc.kHzPerCell, c.perCell) << c.minRx << "-" << c.maxRx;
  }
}

TEST(ScaleTest, ScaleLabel) {
  struct Case {
    int n;
    const char* text;
  } cases[] = {{0, " 0 "}, {5, " 5 "}, {9, " 9 "}, {10, "10 "}, {15, "15 "},
               {120, "120"}, {999, "999"}, {1667, "166"}, {10002, "100"}};
  for (const auto& c : cases) EXPECT_EQ(ScaleLabel(c.n), c.text) << c.n;
}

TEST(ClockTextTest, ReadsLocalTimeWithTwoDigitFields) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "UTC", 1);
  tzset();
  const std::time_t t = 9 * 3600 + 5 * 60 + 30;
  EXPECT_EQ(ClockText(t), "09:05:30");
  EXPECT_EQ(ClockText(t + 14 * 3600 + 54 * 60 + 29), "23:59:59");
  setenv("TZ", "UTC-2", 1);  // two hours east of Greenwich
  tzset();
  EXPECT_EQ(ClockText(t), "11:05:30");
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(FrequencyGroupsTest, BlanksLeadingZerosGroupByGroup) {
  const std::pair<std::optional<int64_t>, FreqGroups> cases[] = {
      {14'250'000, {"  ", " 14", "250", "000"}},
      {7'050'000, {"  ", "  7", "050", "000"}},
      {500'000, {"  ", "   ", "500", "000"}},
      {50'000, {"  ", "   ", " 50", "000"}},
      {1'296'000'000, {" 1", "296", "000", "000"}},
      // The hertz group is never blanked, not even for 0 Hz.
      {0, {"  ", "   ", "   ", "000"}},
      // Zeros after the first significant digit of a group stay.
      {10'000'000'000, {"10", "000", "000", "000"}},
      {100'000'005, {"  ", "100", "000", "005"}},
      {99'999'999'999, {"99", "999", "999", "999"}},
      // Never read: no groups, a blank line.
      {std::nullopt, {"", "", "", ""}},
  };
  for (const auto& [hz, groups] : cases) EXPECT_EQ(FrequencyGroups(hz), groups) << hz.value_or(-1);
  EXPECT_EQ(FrequencyLine(FrequencyGroups(std::nullopt)), std::string(12, ' '));
}

TEST(FrequencyLineTest, GroupsAsShownOnTheVfoLines) {
  struct Case {
    FreqGroups g;
    const char* line;
  } cases[] = {
      {{"  ", " 14", "250", "000"}, "   14.250.00"},
      {{"  ", "  7", "050", "000"}, "    7.050.00"},
      {{"  ", "   ", "500", "000"}, "      500.00"},
      {{"  ", "   ", " 50", "000"}, "       50.00"},
      {{"  ", " 21", "345", "670"}, "   21.345.67"},
      {{" 1", "296", "000", "000"}, " 1296.000.00"},
      {{"", "", "", ""}, "            "},
  };
  for (const auto& c : cases) EXPECT_EQ(FrequencyLine(c.g), c.line) << c.line;
}

TEST_F(PanelTest, BarColumns) {
  struct Case {
    const char* what;
    int32_t minRx, maxRx;
    int64_t kHz;
    int last;  // 0: no cell
  } cases[] = {
      {"14 250 kHz on the 30 MHz scale", 30, 30000, 14250, 38},
      {"14 250 kHz with the default rigSpec", 30, 9999999, 14250, 10},
      {"below the scale start", 144000, 146000, 143999, 0},
      {"exactly at the scale start", 144000, 146000, 144000, 10},
      {"past the scale end stops at its end", 30, 30000, 45000, 70},
      {"the top of the scale", 30, 30000, 30000, 70},
      {"1296 MHz needs the gigahertz digits", 144000, 1300000, 1296000, 69},
      {"no kHz per cell", 6000, 6000, 6000, 0},
      {"negative kHz per cell", 12000, 5000, 12000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PanelScale scale = ComputeScale(c.minRx, c.maxRx);
    EXPECT_EQ(BarLastColumn(c.kHz, scale), c.last);
    s.Put(1, 5, std::string(80, 'x'), 0x07);
    WriteBar(s, color, scale, c.kHz);
    for (int col = 10; col <= 70; ++col)
      EXPECT_EQ(s.At(col, 5).ch, col <= c.last ? 219 : ' ') << "column " << col;
    EXPECT_EQ(s.At(9, 5).ch, 'x');
    EXPECT_EQ(s.At(71, 5).ch, 'x');
  }
}

TEST_F(PanelTest, BarStandsAtTheWholeFrequencyAboveOneGigahertz) {
  // A TS-790 with its 1.2 GHz unit: 1296 MHz near the top of a 144-1302 MHz scale.
  PanelFields f;
  f.frequencyKHz = 1'296'000;
  WriteFields(s, color, ComputeScale(144000, 1300000), f);
  EXPECT_EQ(s.At(69, 5).ch, 219);
  EXPECT_EQ(s.At(70, 5).ch, ' ');
}

TEST_F(PanelTest, BarColoursAlternateAndStandOut) {
  color.scheme.Set(static_cast<int>(Element::Bar1Mhz), 2);
  color.scheme.Set(static_cast<int>(Element::BarHalfMhz), 5);
  s.TextBackground(1);
  WriteBar(s, color, hf, 14250);
  EXPECT_EQ(s.At(10, 5).attr, Attr(10, 1)) << "even columns Bar1Mhz, high intensity";
  EXPECT_EQ(s.At(11, 5).attr, Attr(13, 1)) << "odd columns BarHalfMhz, high intensity";
  EXPECT_EQ(s.At(39, 5).attr, Attr(7, 1)) << "the blanks in the current colours";
  EXPECT_EQ(s.TextAttr(), Attr(7, 1));

  WriteBar(s, mono, hf, 14250);
  EXPECT_EQ(s.At(10, 5).attr, Attr(15, 1));
  EXPECT_EQ(s.TextAttr(), Attr(7, 1));
}

TEST_F(PanelTest, MarkerColumns) {
  // 50 Hz a cell, towards zero; an offset that does not read arrives as 0 Hz.
  struct Case {
    int64_t offsetHz;
    int column;
  } cases[] = {
      {0, 51},     {500, 61},    {-1200, 27}, {-40, 51},   {50, 52},
      {120, 53},   {-1050, 30},  {1250, 76},  {-1250, 26}, {9990, 76},
      {-9990, 26}, {-9'999'999, 26},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offsetHz);
    EXPECT_EQ(MarkerColumn(c.offsetHz), c.column);
    s.Put(1, 11, std::string(80, 'x'), 0x07);
    WriteMarker(s, color, c.offsetHz);
    for (int col = 26; col <= 76; ++col)
      EXPECT_EQ(s.At(col, 11).ch, col == c.column ? 179 : ' ') << "column " << col;
    EXPECT_EQ(s.At(25, 11).ch, 'x');
    EXPECT_EQ(s.At(77, 11).ch, 'x');
    EXPECT_EQ(s.At(c.column, 11).attr, Attr(13, 0)) << "RitBar";
  }
}

struct SwitchCase {
  const char* what;
  void (*write)(TextScreen&, const PanelStyle&, bool);
  int column, row;
  const char* onText;
  const char* offText;
  int onColor, offColor;
};

TEST_F(PanelTest, SwitchFieldsInColourAndMonochrome) {
  const SwitchCase cases[] = {
      {"RIT", [](TextScreen& t, const PanelStyle& st, bool on) { WriteRitXit(t, st, on, false); },
       48, 8, "on ", "off", 4, 2},
      {"XIT", [](TextScreen& t, const PanelStyle& st, bool on) { WriteRitXit(t, st, false, on); },
       32, 8, "on ", "off", 4, 2},
      {"offset", [](TextScreen& t, const PanelStyle& st, bool on) { WriteOffset(t, st, "+0.12", on); },
       67, 8, "+0.12", "+0.12", 14, 6},
      {"scan", WriteScan, 39, 15, "on ", "off", 14, 5},
      {"split", WriteSplit, 55, 15, "on ", "off", 14, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(std::string_view(c.onText).size());
    c.write(s, color, true);
    EXPECT_EQ(Cells(c.column, c.row, n), c.onText);
    EXPECT_EQ(s.At(c.column, c.row).attr, Attr(c.onColor, 0));
    c.write(s, color, false);
    EXPECT_EQ(Cells(c.column, c.row, n), c.offText);
    EXPECT_EQ(s.At(c.column, c.row).attr, Attr(c.offColor, 0));
    c.write(s, mono, true);
    EXPECT_EQ(s.At(c.column, c.row).attr, Attr(15, 0)) << "on: high intensity";
    c.write(s, mono, false);
    EXPECT_EQ(s.At(c.column, c.row).attr, Attr(7, 0)) << "off: normal intensity";
    EXPECT_EQ(s.TextAttr(), Attr(7, 0));
  }
}

TEST_F(PanelTest, TransmitBlinksInBothModes) {
  s.TextBackground(1);
  WriteTxRx(s, color, true);
  EXPECT_EQ(Cells(69, 15, 8), "Transmit");
  EXPECT_EQ(s.At(69, 15).attr, Attr(4, 1, true)) << "red and blinking";
  EXPECT_EQ(s.At(76, 15).attr, Attr(4, 1, true));
  EXPECT_EQ(s.TextAttr(), Attr(7, 1)) << "blink cleared afterwards";
  WriteTxRx(s, color, false);
  EXPECT_EQ(Cells(69, 15, 8), "Receive ");
  EXPECT_EQ(s.At(69, 15).attr, Attr(2, 1));

  TextScreen m{25};
  WriteTxRx(m, mono, true);
  EXPECT_EQ(m.At(69, 15).attr, Attr(15, 0, true)) << "bright and blinking";
  EXPECT_EQ(m.TextAttr(), Attr(7, 0));
  WriteTxRx(m, mono, false);
  EXPECT_EQ(m.At(69, 15).attr, Attr(7, 0));
}

TEST_F(PanelTest, ModeColourDependsOnAmFm) {
  WriteMode(s, color, "FM ", true);
  EXPECT_EQ(Cells(8, 15, 3), "FM ");
  EXPECT_EQ(s.At(8, 15).attr, Attr(14, 0)) << "AMFM";
  WriteMode(s, color, "USB", false);
  EXPECT_EQ(Cells(8, 15, 3), "USB");
  EXPECT_EQ(s.At(8, 15).attr, Attr(2, 0)) << "NotAMFM";
}

TEST_F(PanelTest, FrequencyLinesMarkTheOneInUse) {
  PanelFields f;
  f.vfoA = 14'250'000;
  f.vfoB = 7'050'000;
  f.memoryFreq = 500'000;
  for (char function : {'A', 'B', 'M', ' '}) {
    SCOPED_TRACE(function);
    f.vfoFunction = function;
    WriteFields(s, color, hf, f);
    EXPECT_EQ(Cells(9, 8, 12), "   14.250.00");
    EXPECT_EQ(Cells(9, 10, 12), "    7.050.00");
    EXPECT_EQ(Cells(9, 12, 12), "      500.00");
    EXPECT_EQ(s.At(9, 8).attr, Attr(function == 'A' ? 11 : 3, 0));
    EXPECT_EQ(s.At(9, 10).attr, Attr(function == 'B' ? 11 : 3, 0));
    EXPECT_EQ(s.At(9, 12).attr, Attr(function == 'M' ? 11 : 3, 0));
    WriteFields(s, mono, hf, f);
    EXPECT_EQ(s.At(9, 8).attr, Attr(function == 'A' ? 15 : 7, 0));
    EXPECT_EQ(s.At(9, 12).attr, Attr(function == 'M' ? 15 : 7, 0));
  }
}

TEST_F(PanelTest, ChannelAndStationLine) {
  WriteChannel(s, color, "05");
  EXPECT_EQ(Cells(23, 15, 2), "05");
  EXPECT_EQ(s.At(23, 15).attr, Attr(3, 0)) << "MemChanel";
  WriteStation(s, color, std::string(100, 'N'));
  EXPECT_EQ(Cells(12, 17, 67), std::string(67, 'N')) << "cut to 67";
  EXPECT_EQ(s.At(79, 17).ch, ' ');
  EXPECT_EQ(s.At(12, 17).attr, Attr(5, 0)) << "Stationinfo";
  WriteStation(s, color, "");
  EXPECT_EQ(Cells(12, 17, 68), std::string(68, ' ')) << "an old note is wiped";
}

TEST_F(PanelTest, NothingIsWrittenOutsideTheStatusArea) {
  for (int r = 19; r <= 25; ++r) s.Put(1, r, std::string(80, '#'), 0x4E);
  const auto before = Below18();
  PanelFields f;
  f.offset = "+99999.99";
  f.offsetHz = 99'999'990;
  f.ritEnabled = f.transmitting = f.scanning = f.split = true;
  f.channel = "255";
  f.modeName = "LONGMODE";
  f.vfoA = f.vfoB = f.memoryFreq = 99'999'999'999;
  f.frequencyKHz = 99'999'999;
  f.stationNote = std::string(255, 'Z');
  s.Window(1, 20, 80, 25);
  s.GotoXY(3, 4);
  for (const PanelStyle* style : {&color, &mono}) {
    WriteClock(s, *style, "12:34:56 and more");
    WriteFields(s, *style, hf, f);
    WriteFields(s, *style, ComputeScale(30, 9999999), f);
  }
  EXPECT_EQ(Below18(), before);
  EXPECT_EQ(s.CursorColumn(), 3) << "field writes leave the cursor alone";
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(Cells(71, 2, 8), "12:34:56");
  EXPECT_EQ(ShownClock(s), "12:34:56") << "the clock is read back where it is written";
  EXPECT_EQ(s.At(79, 2).ch, ' ');
}

TEST_F(PanelTest, LeavePanelPutsTheCursorBackInTheCommandArea) {
  struct Case {
    const char* what;
    Rect window;
    int x, y;
    int column, row;  // absolute, afterwards
  } cases[] = {
      {"inside the command area", {1, 20, 80, 25}, 5, 3, 5, 22},
      {"after the frame: line 21 of the whole screen", {1, 1, 80, 25}, 1, 21, 1, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s.Window(c.window.left, c.window.top, c.window.right, c.window.bottom);
    s.GotoXY(c.x, c.y);
    BeginRefresh(s, color);
    EXPECT_EQ(s.GetCursorShape(), CursorShape::Hidden);
    PanelCursor saved = EnterPanel(s);
    EXPECT_EQ(s.WindowRect(), (Rect{1, 1, 80, 18}));
    WriteClock(s, color, "01:02:03");
    EXPECT_EQ(s.At(71, 2).attr, Attr(12, 1)) << "Clock on InfoBack";
    LeavePanel(s, color, saved);
    EXPECT_EQ(s.WindowRect(), (Rect{1, 20, 80, 25}));
    EXPECT_EQ(s.CursorColumn(), c.column);
    EXPECT_EQ(s.CursorRow(), c.row);
    EXPECT_EQ(s.GetCursorShape(), CursorShape::Normal);
    EXPECT_EQ(s.TextAttr(), Attr(7, 0));
  }
}

}  // namespace
}  // namespace talvor

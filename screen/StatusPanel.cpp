#include "screen/StatusPanel.h"

#include <algorithm>
#include <cstdio>

#include "base/Messages.h"
#include "base/Text.h"

namespace talvor {
namespace {

constexpr int kBarFirst = 10, kBarLast = 70, kBarRow = 5;
constexpr int kMarkerFirst = 26, kMarkerLast = 76, kMarkerZero = 51, kMarkerRow = 11;
constexpr int64_t kMarkerCellHz = 50;
constexpr int kClockColumn = 71, kClockRow = 2, kClockWidth = 8;
constexpr uint8_t kBlock = 219, kMarker = 179;
constexpr int kNameColor = 2;

// Frame pieces, code page 437.
constexpr std::string_view kTopRow = "\xC9", kTopEnd = "\xBB", kDouble = "\xCD";
constexpr std::string_view kV = "\xBA";
constexpr std::string_view kFreqTicks =
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9";
constexpr std::string_view kRow7 =
    "\xC7\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB6";
constexpr std::string_view kRow8 =
    "\xBA VFO A     .   .    \xB3     XIT             RIT            Offset:   .   kHz    \xBA";
constexpr std::string_view kRow9 =
    "\xBA                    \xB3                                                         \xBA";
constexpr std::string_view kRow10 =
    "\xBA VFO B     .   .    \xB3 -1.2  1.0       0.5        0        0.5       1.0  1.2+ \xBA";
constexpr std::string_view kRow12Head = "\xBA MEM       .   .    \xB3   ";
constexpr std::string_view kRitTicks =
    "\xC0\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC1\xC4\xC4\xC4\xC4\xD9";
constexpr std::string_view kRow13 =
    "\xC7\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC1"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB6";
constexpr std::string_view kRow14 =
    "\xBA     MODE     \xB3    MEMORY     \xB3     SCAN      \xB3     SPLIT     \xB3     STATE     \xBA";
constexpr std::string_view kRow15 =
    "\xBA              \xB3               \xB3               \xB3               \xB3               \xBA";
constexpr std::string_view kRow16 =
    "\xCC\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCF\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCF\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCF\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCF\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB9";

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), ' '); }

// Every panel write goes through here: in the current text colours, and never
// outside lines 1 to 18 or past column 80.
void PanelPut(TextScreen& s, int column, int row, std::string_view text) {
  if (row < 1 || row > kPanelRows || column < 1 || column > TextScreen::kColumns) return;
  std::size_t room = static_cast<std::size_t>(TextScreen::kColumns - column + 1);
  s.Put(column, row, text.substr(0, room), s.TextAttr());
}

// The foreground (with the blink bit) replaced, background and the rest kept.
void SetForeground(TextScreen& s, int color, bool blink = false) {
  s.SetTextAttr(static_cast<uint8_t>((s.TextAttr() & 0x70) | (color & 0x0F) | (blink ? kBlink : 0)));
}

void BackToNormText(TextScreen& s, const PanelStyle& style) {
  SetForeground(s, style.scheme[Element::NormText]);
}

// A text in an element: its colour while colour is on, otherwise the current
// colours, in high intensity for the states that stand out.
void PutInElement(TextScreen& s, const PanelStyle& style, int column, int row,
                  std::string_view text, Element e, bool bright) {
  if (style.colorEnabled) {
    SetForeground(s, style.scheme[e]);
    PanelPut(s, column, row, text);
    BackToNormText(s, style);
  } else {
    if (bright) s.HighVideo();
    PanelPut(s, column, row, text);
    if (bright) s.LowVideo();
  }
}

// Foreground NormText and normal intensity, in either mode.
void NormalAfterField(TextScreen& s, const PanelStyle& style) {
  BackToNormText(s, style);
  if (!style.colorEnabled) s.LowVideo();
}

std::string OnOff(bool on) { return on ? "on " : "off"; }

}  // namespace

PanelScale ComputeScale(int32_t minRxKHz, int32_t maxRxKHz) {
  int64_t start = (static_cast<int64_t>(minRxKHz) / 6000) * 6;
  int64_t end = maxRxKHz % 6000 == 0 ? maxRxKHz / 1000 : (static_cast<int64_t>(maxRxKHz) / 6000 + 1) * 6;
  int64_t perCell = (end - start) * 1000 / 60;
  auto to32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return {to32(start), to32(end), to32(perCell)};
}

std::string ClockText(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string ScaleLabel(int n) {
  std::string digits = std::to_string(n);
  return PadOrCut(n < 10 ? " " + digits : digits, 3);
}

FreqGroups FrequencyGroups(std::optional<int64_t> hz) {
  FreqGroups g;
  if (!hz) return g;
  constexpr std::size_t kDigits = 11;
  std::string digits = std::to_string(*hz < 0 ? 0 : *hz);
  if (digits.size() < kDigits) digits.insert(0, kDigits - digits.size(), '0');
  digits = digits.substr(digits.size() - kDigits);
  constexpr std::size_t kStarts[] = {0, 2, 5, 8};
  for (std::size_t i = 0; i < g.size(); ++i) g[i] = digits.substr(kStarts[i], i == 0 ? 2 : 3);
  // Leading zeros go blank group by group; the hertz group is never blanked, so
  // the line keeps at least its hertz digits.
  for (std::size_t i = 0; i + 1 < g.size(); ++i) {
    const std::size_t first = g[i].find_first_not_of('0');
    if (first != std::string::npos) {
      g[i].replace(0, first, first, ' ');
      break;
    }
    g[i].assign(g[i].size(), ' ');
  }
  return g;
}

std::string FrequencyLine(const FreqGroups& g) {
  if (g[0].empty() && g[1].empty() && g[2].empty() && g[3].empty()) return Blanks(12);
  std::string g1 = PadOrCut(g[0], 2), g2 = PadOrCut(g[1], 3), g3 = PadOrCut(g[2], 3),
              g4 = PadOrCut(g[3], 3);
  std::string line = g1 + g2 + (g2.back() == ' ' ? " " : ".") + g3 + "." + g4.substr(0, 2);
  return PadOrCut(line, 12);
}

int BarLastColumn(int64_t kHz, const PanelScale& scale) {
  if (scale.kHzPerCell <= 0) return 0;
  int64_t base = static_cast<int64_t>(scale.scaleStart) * 1000;
  if (kHz < base) return 0;
  int64_t last = kBarFirst + (kHz - base) / scale.kHzPerCell;
  return static_cast<int>(std::min<int64_t>(last, kBarLast));
}

int MarkerColumn(int64_t offsetHz) {
  // Towards zero: an offset short of a whole cell leaves the marker where it was.
  int64_t column = kMarkerZero + offsetHz / kMarkerCellHz;
  return static_cast<int>(std::clamp<int64_t>(column, kMarkerFirst, kMarkerLast));
}

std::string ShownClock(const TextScreen& s) {
  return s.RowText(kClockRow).substr(kClockColumn - 1, kClockWidth);
}

void DrawFrame(TextScreen& s, const PanelStyle& style, std::string_view name, int32_t scaleStart,
               int32_t kHzPerCell, FrameArea area) {
  const ColorScheme& cs = style.scheme;
  const Rect window = s.WindowRect();
  const int cursorColumn = s.CursorColumn(), cursorRow = s.CursorRow();
  if (area == FrameArea::WholeScreen) {
    s.Window(1, 1, TextScreen::kColumns, s.Rows());
    s.ClrScr();
  }
  s.Window(1, 1, TextScreen::kColumns, kPanelRows);
  if (style.colorEnabled) s.TextBackground(cs[Element::InfoBack]);
  if (style.colorEnabled || area == FrameArea::PanelOnly) s.ClrScr();
  s.Window(1, 1, TextScreen::kColumns, s.Rows());
  if (style.colorEnabled) SetForeground(s, cs[Element::NormText]);
  auto doubleLine = [&](int row, std::string_view left, std::string_view right) {
    std::string text(left);
    for (int i = 0; i < 78; ++i) text += kDouble;
    text += right;
    PanelPut(s, 1, row, text);
  };

  doubleLine(1, kTopRow, kTopEnd);

  PanelPut(s, 1, 2, std::string(kV) + "   ");
  PutInElement(s, style, 5, 2, kVersion, Element::Clock, false);
  PanelPut(s, 10, 2, Blanks(19));
  std::string title = PadOrCut(name, 6) + " INFORMATION:";
  if (style.colorEnabled) {
    SetForeground(s, kNameColor);
    PanelPut(s, 29, 2, title);
    SetForeground(s, cs[Element::NormText]);
  } else {
    s.HighVideo();
    PanelPut(s, 29, 2, title);
    s.LowVideo();
  }
  PanelPut(s, 48, 2, Blanks(32) + std::string(kV));

  doubleLine(3, "\xCC", "\xB9");

  std::string labels = std::string(kV) + Blanks(7);
  for (int k = 0; k < 7; ++k) {
    if (k > 0) labels += Blanks(7);
    int64_t mhz = scaleStart + (static_cast<int64_t>(kHzPerCell) * 10 * k) / 1000;
    labels += ScaleLabel(static_cast<int>(std::clamp<int64_t>(mhz, INT32_MIN, INT32_MAX)));
  }
  labels += "  MHz   ";
  labels += kV;
  PanelPut(s, 1, 4, labels);

  PanelPut(s, 1, 5, std::string(kV) + Blanks(78) + std::string(kV));

  PanelPut(s, 1, 6, std::string(kV) + Blanks(8));
  PutInElement(s, style, 10, 6, kFreqTicks, Element::FreqScale, false);
  PanelPut(s, 71, 6, Blanks(9) + std::string(kV));

  PanelPut(s, 1, 7, kRow7);
  PanelPut(s, 1, 8, kRow8);
  PanelPut(s, 1, 9, kRow9);
  PanelPut(s, 1, 10, kRow10);
  PanelPut(s, 1, 11, kRow9);
  PanelPut(s, 1, 12, kRow12Head);
  PutInElement(s, style, 26, 12, kRitTicks, Element::RitScale, false);
  PanelPut(s, 77, 12, "   " + std::string(kV));
  PanelPut(s, 1, 13, kRow13);
  PanelPut(s, 1, 14, kRow14);
  PanelPut(s, 1, 15, kRow15);
  PanelPut(s, 1, 16, kRow16);
  PanelPut(s, 1, 17, std::string(kV) + " Station:" + Blanks(69) + std::string(kV));
  doubleLine(18, "\xC8", "\xBC");

  if (area == FrameArea::WholeScreen) {
    s.GotoXY(1, 21);
  } else {
    s.Window(window.left, window.top, window.right, window.bottom);
    s.GotoXY(cursorColumn - window.left + 1, cursorRow - window.top + 1);
  }
  if (style.colorEnabled) s.TextBackground(cs[Element::NormBack]);
}

void BeginRefresh(TextScreen& s, const PanelStyle& style) {
  s.SetCursorShape(CursorShape::Hidden);
  if (style.colorEnabled) s.TextBackground(style.scheme[Element::InfoBack]);
}

PanelCursor EnterPanel(TextScreen& s) {
  PanelCursor c{s.WhereX(), s.WhereY()};
  s.Window(1, 1, TextScreen::kColumns, kPanelRows);
  return c;
}

void LeavePanel(TextScreen& s, const PanelStyle& style, const PanelCursor& cursor) {
  NormalAfterField(s, style);
  s.Window(1, kCommandAreaTop, TextScreen::kColumns, s.Rows());
  // A place outside the command area leaves the cursor at its top left.
  s.GotoXY(1, 1);
  s.GotoXY(cursor.column, cursor.row);
  if (style.colorEnabled) s.TextBackground(style.scheme[Element::NormBack]);
  s.SetCursorShape(CursorShape::Normal);
}

void WriteClock(TextScreen& s, const PanelStyle& style, std::string_view clock) {
  PutInElement(s, style, kClockColumn, kClockRow, PadOrCut(clock, kClockWidth), Element::Clock,
               false);
}

void WriteOffset(TextScreen& s, const PanelStyle& style, std::string_view offset, bool active) {
  PutInElement(s, style, 67, 8, PadOrCut(offset, 5),
               active ? Element::RitActive : Element::RitInactive, active);
}

void WriteRitXit(TextScreen& s, const PanelStyle& style, bool rit, bool xit) {
  PutInElement(s, style, 48, 8, OnOff(rit), rit ? Element::RitOn : Element::RitOff, rit);
  PutInElement(s, style, 32, 8, OnOff(xit), xit ? Element::RitOn : Element::RitOff, xit);
}

void WriteChannel(TextScreen& s, const PanelStyle& style, std::string_view channel) {
  PutInElement(s, style, 23, 15, channel, Element::MemChanel, false);
}

void WriteTxRx(TextScreen& s, const PanelStyle& style, bool transmitting) {
  if (!transmitting) {
    PutInElement(s, style, 69, 15, "Receive ", Element::RX, false);
    return;
  }
  // Blinks in both modes; afterwards NormText in normal intensity.
  if (style.colorEnabled) {
    SetForeground(s, style.scheme[Element::TX], true);
  } else {
    s.HighVideo();
    s.SetTextAttr(s.TextAttr() | kBlink);
  }
  PanelPut(s, 69, 15, "Transmit");
  NormalAfterField(s, style);
}

void WriteMode(TextScreen& s, const PanelStyle& style, std::string_view modeName, bool amfm) {
  PutInElement(s, style, 8, 15, PadOrCut(modeName, 3), amfm ? Element::AMFM : Element::NotAMFM,
               false);
}

void WriteScan(TextScreen& s, const PanelStyle& style, bool scanning) {
  PutInElement(s, style, 39, 15, OnOff(scanning),
               scanning ? Element::ScanActive : Element::ScanInactive, scanning);
}

void WriteSplit(TextScreen& s, const PanelStyle& style, bool split) {
  PutInElement(s, style, 55, 15, OnOff(split), split ? Element::SpliActive : Element::SpliInActive,
               split);
}

void WriteFrequencyLine(TextScreen& s, const PanelStyle& style, int row, const FreqGroups& g,
                        bool active) {
  if (style.colorEnabled) {
    SetForeground(s, style.scheme[active ? Element::VFOActive : Element::VFOInActive]);
  } else if (active) {
    s.HighVideo();
  }
  PanelPut(s, 9, row, FrequencyLine(g));
  NormalAfterField(s, style);
}

void WriteBar(TextScreen& s, const PanelStyle& style, const PanelScale& scale, int64_t kHz) {
  PanelPut(s, kBarFirst, kBarRow, Blanks(kBarLast - kBarFirst + 1));
  int last = BarLastColumn(kHz, scale);
  const std::string block(1, static_cast<char>(kBlock));
  for (int column = kBarFirst; column <= last; ++column) {
    if (style.colorEnabled)
      SetForeground(s, style.scheme[column % 2 == 0 ? Element::Bar1Mhz : Element::BarHalfMhz]);
    s.HighVideo();
    PanelPut(s, column, kBarRow, block);
  }
  NormalAfterField(s, style);
}

void WriteMarker(TextScreen& s, const PanelStyle& style, int64_t offsetHz) {
  PanelPut(s, kMarkerFirst, kMarkerRow, Blanks(kMarkerLast - kMarkerFirst + 1));
  if (style.colorEnabled) SetForeground(s, style.scheme[Element::RitBar]);
  s.HighVideo();
  PanelPut(s, MarkerColumn(offsetHz), kMarkerRow, std::string(1, static_cast<char>(kMarker)));
  NormalAfterField(s, style);
}

void WriteStation(TextScreen& s, const PanelStyle& style, std::string_view note) {
  PanelPut(s, 12, 17, Blanks(68));
  if (!note.empty()) PutInElement(s, style, 12, 17, note.substr(0, 67), Element::Stationinfo, false);
}

void WriteFields(TextScreen& s, const PanelStyle& style, const PanelScale& scale,
                 const PanelFields& f) {
  WriteOffset(s, style, f.offset, f.ritEnabled || f.xitEnabled);
  WriteRitXit(s, style, f.ritEnabled, f.xitEnabled);
  WriteChannel(s, style, f.channel);
  WriteTxRx(s, style, f.transmitting);
  WriteMode(s, style, f.modeName, f.amfm);
  WriteScan(s, style, f.scanning);
  WriteSplit(s, style, f.split);
  WriteFrequencyLine(s, style, 8, FrequencyGroups(f.vfoA), f.vfoFunction == 'A');
  WriteFrequencyLine(s, style, 10, FrequencyGroups(f.vfoB), f.vfoFunction == 'B');
  WriteFrequencyLine(s, style, 12, FrequencyGroups(f.memoryFreq), f.vfoFunction == 'M');
  WriteBar(s, style, scale, f.frequencyKHz);
  WriteMarker(s, style, f.offsetHz);
  WriteStation(s, style, f.stationNote);
}

}  // namespace talvor

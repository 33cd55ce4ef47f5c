#pragma once
// Drawing of the 18-line status panel from plain data. Knows cells and colours,
// nothing of the transceiver: the caller turns its state into PanelFields.
#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "screen/ColorScheme.h"
#include "screen/TextScreen.h"

namespace talvor {

inline constexpr int kPanelRows = 18;
inline constexpr int kCommandAreaTop = 20;

// The four digit groups of a frequency (2, 3, 3, 3 characters, leading zeros
// blanked): its 11 digits of hertz as the VFO lines show them.
using FreqGroups = std::array<std::string, 4>;
// The groups of `hz`; four empty groups (a blank line) for a frequency never read.
FreqGroups FrequencyGroups(std::optional<int64_t> hz);

struct PanelStyle {
  ColorScheme scheme;
  bool colorEnabled = true;
};

// The frequency scale under the bar: 60 columns from scaleStart (MHz).
struct PanelScale {
  int32_t scaleStart = 0;  // MHz
  int32_t scaleEnd = 0;    // MHz
  int32_t kHzPerCell = 0;
};
PanelScale ComputeScale(int32_t minRxKHz, int32_t maxRxKHz);

// What the refresh shows, already in the panel's terms.
struct PanelFields {
  std::string offset;    // "+0.12"
  int64_t offsetHz = 0;  // the same offset in hertz: where the marker stands
  bool ritEnabled = false;
  bool xitEnabled = false;
  std::string channel;  // the channel number as two digits ("05")
  bool transmitting = false;
  std::string modeName;  // 3 characters
  bool amfm = false;     // FM or AM: drawn in their own colour
  char vfoFunction = ' ';
  bool scanning = false;
  bool split = false;
  std::optional<int64_t> vfoA, vfoB, memoryFreq;  // hertz; nothing until read
  int64_t frequencyKHz = 0;  // where the bar stands
  std::string stationNote;  // first note of the channel, may be empty
  bool operator==(const PanelFields&) const = default;
};

// "09:05:30" in local time (TZ applies).
std::string ClockText(std::time_t t);
// A number placed in three characters: " 5 ", "15 ", "120"; longer ones keep
// their first three digits.
std::string ScaleLabel(int n);
// The 12 characters of a VFO or memory line: "   14.250.00".
std::string FrequencyLine(const FreqGroups& g);
// Last bar column (10..70) for a frequency, or 0 when no cell is drawn.
int BarLastColumn(int64_t kHz, const PanelScale& scale);
// Column of the RIT/XIT marker (26..76) for an offset such as -120 Hz.
int MarkerColumn(int64_t offsetHz);
// The clock's cells as they stand: what the last WriteClock left there.
std::string ShownClock(const TextScreen& s);

enum class FrameArea {
  // Clears the whole screen, draws the frame, leaves the cursor at column 1 of
  // line 21 and the whole screen as the text window.
  WholeScreen,
  // Clears and draws lines 1 to 18 only; the text window, the cursor and what
  // stands below the panel stay as they were (new colours on a shown panel).
  PanelOnly,
};
void DrawFrame(TextScreen& s, const PanelStyle& style, std::string_view name, int32_t scaleStart,
               int32_t kHzPerCell, FrameArea area = FrameArea::WholeScreen);

// The refresh frames its field writes with these two: the first hides the
// cursor and sets the panel background, the second gives the command area
// (line 20 to the last) back with the cursor where it was.
void BeginRefresh(TextScreen& s, const PanelStyle& style);
struct PanelCursor {
  int column = 1, row = 1;  // relative to the text window that was current
};
PanelCursor EnterPanel(TextScreen& s);
void LeavePanel(TextScreen& s, const PanelStyle& style, const PanelCursor& cursor);

// Field writers. Each writes only inside lines 1 to 18 at fixed positions in the
// current text colours; a writer leaves the foreground at NormText and normal
// intensity.
void WriteClock(TextScreen& s, const PanelStyle& style, std::string_view clock);
void WriteOffset(TextScreen& s, const PanelStyle& style, std::string_view offset, bool active);
void WriteRitXit(TextScreen& s, const PanelStyle& style, bool rit, bool xit);
void WriteChannel(TextScreen& s, const PanelStyle& style, std::string_view channel);
void WriteTxRx(TextScreen& s, const PanelStyle& style, bool transmitting);
void WriteMode(TextScreen& s, const PanelStyle& style, std::string_view modeName, bool amfm);
void WriteScan(TextScreen& s, const PanelStyle& style, bool scanning);
void WriteSplit(TextScreen& s, const PanelStyle& style, bool split);
// row 8 (VFO A), 10 (VFO B) or 12 (memory).
void WriteFrequencyLine(TextScreen& s, const PanelStyle& style, int row, const FreqGroups& g,
                        bool active);
void WriteBar(TextScreen& s, const PanelStyle& style, const PanelScale& scale, int64_t kHz);
void WriteMarker(TextScreen& s, const PanelStyle& style, int64_t offsetHz);
void WriteStation(TextScreen& s, const PanelStyle& style, std::string_view note);
// All of the above but the clock, in the panel's order.
void WriteFields(TextScreen& s, const PanelStyle& style, const PanelScale& scale,
                 const PanelFields& f);

}  // namespace talvor

#include "console/HelpViewer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "base/Text.h"
#include "base/TextLines.h"
#include "console/Files.h"
#include "screen/Primitives.h"

namespace talvor {
namespace {

// The window is 72 by 20 cells; its text area 68 by 18, two columns in from
// the frame on the left and on the right.
constexpr int kWindowWidth = 72, kWindowHeight = 20;
constexpr int kTextLeft = 2;  // text-area column 1, counted from the window's left edge
// The topic grid: 5 cells of 13 columns in each of 18 rows.
constexpr int kCellsPerRow = 5, kGridRows = 18, kPage = kCellsPerRow * kGridRows;
constexpr int kCellWidth = 13, kBarWidth = 11;
// A name written whole (the fifth cell of a row, and the page's last topic)
// ends before the text area's last column, so that it never wraps.
constexpr std::size_t kWholeName = 15;
// A text page shows 18 lines and moves 17 at a time: consecutive pages share a line.
constexpr int kPageLines = 18, kPageStep = 17;
// Between the frames of the growing window.
constexpr uint32_t kGrowPauseMs = 5;
// The error box stands this far into the window.
constexpr int kBoxColumn = 11, kBoxRow = 2;
// The error box is the message and 16 columns wide.
constexpr int kBoxFrame = 16;

// A UTF-8 file's note and box glyphs read as code page 437's codes 13 and 10,
// which the console takes for a carriage return and a line feed: the page would
// lose its rows. They are shown as a character without a form.
std::string WithoutLineBreaks(std::string line) {
  std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, '?');
  return line;
}

constexpr std::string_view kSearching = "searching ...";
constexpr std::string_view kNoItems = "No items found, file is not a help file !";

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string NameAndExtension(std::string_view name) {
  const NameParts parts = SplitName(name);
  return parts.base + parts.extension;
}

// The error box at its place in the window, its message cut so that the box
// ends at the screen's last column: a box written past it would run on into
// the next row, outside the region it saved.
void ShowHelpError(Console& con, int x, int y, std::string message) {
  const int column = x + kBoxColumn;
  const int room = TextScreen::kColumns - column + 1 - kBoxFrame;
  if (room >= 0 && message.size() > static_cast<std::size_t>(room)) message.resize(room);
  ErrorBox(con.screen, con.keys, column, y + kBoxRow, message, con.colorEnabled);
}

class Viewer {
 public:
  Viewer(Console& con, int x, int y, std::string path, const HelpColors& colors)
      : con_(con), screen_(con.screen), x_(x), y_(y), path_(std::move(path)), colors_(colors) {}

  // The topic list until Enter (true, `topic` set) or until the viewer is to close.
  bool TopicList(std::string& topic);
  // The page of `topic` until Esc (true); false when the viewer is to close.
  bool ShowTopic(const std::string& topic);

 private:
  // The help file as lines; null, after the error box, when it cannot be read.
  // The file is read every time; it is split into lines again only when its
  // bytes differ from the last read's.
  const std::vector<std::string>* ReadLines();
  void DrawGrid(const std::vector<std::string>& names, int top);
  void DrawBar(int bar, bool selected);
  void DrawPage(const std::vector<std::string>& text, int top);
  // A key, and whatever was typed ahead of the next question dropped.
  void WaitForAnyKey();

  Console& con_;
  TextScreen& screen_;
  int x_, y_;
  std::string path_;
  HelpColors colors_;
  bool read_ = false;
  std::string readBytes_;
  std::vector<std::string> readLines_;
};

const std::vector<std::string>* Viewer::ReadLines() {
  FileBytes file = con_.fileReader->Read(path_);
  if (!file.Ok()) {
    const std::string reason = ShownName(std::strerror(file.error));
    ShowHelpError(con_, x_, y_, "HelpFile '" + ShownName(NameAndExtension(path_)) + "': " + reason);
    return nullptr;
  }
  // Decoding a long file costs far more than comparing it with the last one:
  // Enter on a topic reads the file the list was just made from.
  if (!read_ || file.bytes != readBytes_) {
    readLines_ = TextLines(file.bytes);
    readBytes_ = std::move(file.bytes);
    read_ = true;
  }
  return &readLines_;
}

void Viewer::WaitForAnyKey() {
  con_.keys.ReadKey();
  con_.keys.DiscardAll();
}

void Viewer::DrawGrid(const std::vector<std::string>& names, int top) {
  screen_.ClrScr();
  const int last = std::min(top + kPage, static_cast<int>(names.size())) - 1;
  for (int i = top; i <= last; ++i) {
    const bool rowEnd = (i - top) % kCellsPerRow == kCellsPerRow - 1;
    if (rowEnd || i == last)
      con_.Write(std::string_view(names[i]).substr(0, kWholeName));
    else
      con_.Write(PadOrCut(names[i], kCellWidth));
    // No line break after the page's last name: on the bottom row it would scroll.
    if (rowEnd && i != last) con_.WriteLn();
  }
}

void Viewer::DrawBar(int bar, bool selected) {
  const int left = x_ + kTextLeft + kCellWidth * (bar % kCellsPerRow);
  const int row = y_ + 1 + bar / kCellsPerRow;
  if (selected)
    RecolorCells(screen_, left, row, left + kBarWidth - 1, row, colors_.barText, colors_.barBack);
  else
    RecolorCells(screen_, left, row, left + kBarWidth - 1, row, colors_.text, colors_.back);
}

bool Viewer::TopicList(std::string& topic) {
  const std::vector<std::string>* lines = ReadLines();
  if (!lines) return false;
  const std::vector<std::string> names = TopicIndex(*lines);
  if (names.empty()) {
    screen_.ClrScr();
    con_.Write(kNoItems);
    WaitForAnyKey();
    return false;
  }
  const int n = static_cast<int>(names.size());
  constexpr int k = kCellsPerRow, p = kPage;
  int top = 0, bar = 0;
  DrawGrid(names, top);
  DrawBar(bar, true);
  for (;;) {
    const Key key = con_.keys.ReadKey();
    if (!key.Extended()) {
      if (key.ch == keys::kEnter) {
        topic = names[top + bar].substr(0, kChosenTopic);
        return true;
      }
      if (key.ch == keys::kEsc) return false;
      continue;
    }
    DrawBar(bar, false);
    const int before = top;
    bool redraw = false;
    switch (key.scan) {
      case keys::kHome:
        bar = 0;
        top = 0;
        break;
      case keys::kEnd:
        top = n > p ? k * ((n - p) / k + 1) : 0;
        bar = n - top - 1;
        break;
      case keys::kUp:
        if (bar >= k)
          bar -= k;
        else if (top >= k)
          top -= k;
        break;
      case keys::kDown:
        if (top + bar + k < n) {
          if (bar + k <= p - 1)
            bar += k;
          else
            top += k;  // the bar stays on the bottom row
        }
        break;
      case keys::kLeft:
        if (--bar < 0) {
          if (top >= k) {
            top -= k;
            bar = k - 1;
          } else {
            bar = 0;
          }
        }
        break;
      case keys::kRight:
        if (top + ++bar >= n) {
          --bar;
        } else if (bar > p - 1) {
          top += k;
          bar -= k;
        }
        break;
      case keys::kPgUp:
        if (top != 0) {
          top -= p;
          if (top < 0) {
            top = 0;
            bar %= k;
          }
          redraw = true;
        } else {
          bar %= k;
        }
        break;
      case keys::kPgDn:
        if (top + p < n) {
          top += p;
          while (top + bar >= n) bar -= k;
          // A last page that starts with part of a row holds no topic in the
          // bar's column: the bar goes to the page's last topic.
          if (bar < 0) bar = n - top - 1;
          redraw = true;
        } else {
          while (top + bar + k < n) bar += k;
        }
        break;
      default:
        break;
    }
    if (redraw || top != before) DrawGrid(names, top);
    DrawBar(bar, true);
  }
}

void Viewer::DrawPage(const std::vector<std::string>& text, int top) {
  screen_.ClrScr();
  const int last = std::min(top + kPageLines, static_cast<int>(text.size())) - 1;
  for (int i = top; i <= last; ++i) {
    con_.Write(text[i]);
    if (i != last) con_.WriteLn();
  }
}

bool Viewer::ShowTopic(const std::string& topic) {
  screen_.ClrScr();
  con_.Write(kSearching);
  const std::vector<std::string>* lines = ReadLines();
  if (!lines) return false;
  const std::vector<std::string> text = TopicText(*lines, topic);
  if (text.empty()) {
    con_.WriteLn();
    con_.Write("Sorry, no documentation found for >" + topic + "< !");
    WaitForAnyKey();
    return true;
  }
  const int n = static_cast<int>(text.size());
  int top = 0;
  DrawPage(text, top);
  for (;;) {
    const Key key = con_.keys.ReadKey();
    if (!key.Extended()) {
      if (key.ch == keys::kEsc) return true;
      continue;
    }
    switch (key.scan) {
      case keys::kHome:
        top = 0;
        DrawPage(text, top);
        break;
      case keys::kEnd:
        top = std::max(n - kPageStep, 0);
        DrawPage(text, top);
        break;
      case keys::kUp:
      case keys::kLeft:
        if (top > 0) {
          --top;
          screen_.GotoXY(1, 1);
          screen_.InsLine();
          con_.Write(text[top]);
        }
        break;
      case keys::kDown:
      case keys::kRight:
        if (top + kPageLines < n) {
          ++top;
          // A line feed on the bottom row scrolls the text area up by one.
          screen_.GotoXY(1, kPageLines);
          con_.WriteLn();
          con_.Write(text[top + kPageLines - 1]);
        }
        break;
      case keys::kPgUp:
        if (top != 0) {
          top = std::max(top - kPageStep, 0);
          DrawPage(text, top);
        }
        break;
      case keys::kPgDn:
        if (top + kPageStep < n) {
          top += kPageStep;
          while (top >= n - 1) --top;
          DrawPage(text, top);
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace

HelpColors HelpColorsOf(const ColorScheme& scheme) {
  return HelpColors{scheme[Element::HelpBack], scheme[Element::HelpBorder], scheme[Element::HelpText],
                    scheme[Element::HelpBarBack], scheme[Element::HelpBarText]};
}

std::vector<std::string> TopicIndex(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  for (const std::string& raw : lines) {
    if (names.size() >= kMaxTopics) break;
    // A tab expands to blanks, so only a line that begins with "&" can be a
    // topic line once expanded: the others need no expanding to be passed over.
    if (!raw.starts_with('&')) continue;
    const std::string line = ExpandTabs(raw, 8);
    if (!line.starts_with('&')) continue;
    names.push_back(
        WithoutLineBreaks(WordOf(std::string_view(line).substr(1), 1, kBlankTab).substr(0, kTopicNameLength)));
  }
  return names;
}

std::optional<std::size_t> FindTopic(const std::vector<std::string>& lines, std::string_view topic) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.starts_with('&') && line.substr(1).starts_with(topic)) return i;
  }
  return std::nullopt;
}

std::vector<std::string> TopicText(const std::vector<std::string>& lines, std::string_view topic) {
  std::vector<std::string> text;
  const std::optional<std::size_t> found = FindTopic(lines, topic);
  if (!found) return text;
  text.push_back(WithoutLineBreaks(lines[*found].substr(1, kHelpLineLength)));
  for (std::size_t i = *found + 1; i < lines.size() && !lines[i].starts_with('&'); ++i) {
    const std::string& line = lines[i];
    // Most lines hold no tab: their first row is a plain cut.
    text.push_back(WithoutLineBreaks(line.find('\t') == std::string::npos
                                         ? line.substr(0, kHelpLineLength)
                                         : ExpandTabs(line, 8).substr(0, kHelpLineLength)));
  }
  return text;
}

void HelpViewer(Console& con, int x, int y, const std::string& fileName, std::string topic,
                const HelpColors& colors) {
  TextScreen& screen = con.screen;
  const std::optional<std::string> found = FindPath(fileName);
  if (!found || !IsRegularFile(*found)) {
    ShowHelpError(con, x, y, "HelpFile '" + ShownName(NameAndExtension(fileName)) + "' not found");
    return;
  }
  const bool opened = OpenWindow(screen, x, y, x + kWindowWidth - 1, y + kWindowHeight - 1, colors.text,
                                 colors.back, kStyleDouble, "", true,
                                 [&con] { con.SleepMs(kGrowPauseMs); });
  if (!opened) return;
  topic = UpperCase(topic);
  CursorHidden(screen);
  Viewer viewer(con, x, y, *found, colors);
  for (;;) {
    if (topic.empty() && !viewer.TopicList(topic)) break;
    if (!viewer.ShowTopic(topic)) break;
    topic.clear();
  }
  CloseWindow(screen);
}

void CmdHelp(Console& con, const CommandLine& cmd) {
  HelpViewer(con, 3, 3, con.helpFile, cmd.param1, HelpColorsOf(con.scheme));
}

}  // namespace talvor

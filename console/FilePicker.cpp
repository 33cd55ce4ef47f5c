#include "console/FilePicker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "base/Text.h"
#include "console/Files.h"
#include "screen/Keys.h"
#include "screen/Primitives.h"

namespace talvor {
namespace {

constexpr const char kInvalidDirectory[] = "Invalid drive or directory";
constexpr const char kNothingFound[] = "Can't find file";

// The title and the name under the bar stand between the corners of the frame
// with a blank on each side; anything longer would run on past the window.
constexpr std::size_t kMaxBorderText = kPickerWidth - 4;
constexpr std::string_view kCutMark = "...";
constexpr uint8_t kDoubleHorizontal = 0xCD;
constexpr int kErrorBoxFrame = 15;  // an error box is its message and 16 columns
constexpr int64_t kForever = std::numeric_limits<int64_t>::max();

struct FileEntry {
  std::string disk;   // the name on disk, opened by these bytes
  std::string shown;  // code page 437; a directory's ends in "/"
  bool directory = false;
};

std::string CutFromLeft(const std::string& text, std::size_t n) {
  if (text.size() <= n) return text;
  return std::string(kCutMark) + text.substr(text.size() - (n - kCutMark.size()));
}

// The entry in its cell; a directory keeps its "/".
std::string CellText(const FileEntry& e) {
  if (e.shown.size() <= static_cast<std::size_t>(kPickerCell)) return e.shown;
  if (e.directory) return e.shown.substr(0, kPickerCell - 1) + "/";
  return e.shown.substr(0, kPickerCell);
}

// The subdirectories and the regular files of `dir` (on disk, ending in "/")
// that match `pattern`, each group sorted by its shown name; 0, or the errno
// that kept the directory from being read. An entry counts by what it points
// to; a link that points nowhere, a FIFO or a device is not listed. Names that
// begin with "." are hidden, except "..", which the root does not have.
int ReadDirectory(const std::string& dir, std::string_view pattern, const NameCodec& codec,
                  std::vector<FileEntry>& entries) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return errno;
  // Without search permission the entries could be named but not looked at.
  if (faccessat(AT_FDCWD, dir.c_str(), X_OK, AT_EACCESS) != 0) {
    const int error = errno;
    closedir(d);
    return error;
  }
  std::vector<FileEntry> dirs, files;
  for (;;) {
    errno = 0;
    const dirent* e = readdir(d);
    if (e == nullptr) {
      const int error = errno;
      closedir(d);
      if (error != 0) return error;
      break;
    }
    const std::string name = e->d_name;
    if (name == ".." ? dir == "/" : name.starts_with('.')) continue;
    struct stat st {};
    if (stat((dir + name).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      dirs.push_back({name, codec.Shown(name) + "/", true});
    } else if (S_ISREG(st.st_mode) && NameMatches(pattern, name, codec)) {
      files.push_back({name, codec.Shown(name), false});
    }
  }
  // By the codes of the shown name, a name that begins another first; two
  // names shown alike keep an order all the same.
  const auto byShownName = [](const FileEntry& a, const FileEntry& b) {
    return a.shown != b.shown ? a.shown < b.shown : a.disk < b.disk;
  };
  std::sort(dirs.begin(), dirs.end(), byShownName);
  std::sort(files.begin(), files.end(), byShownName);
  entries = std::move(dirs);
  entries.insert(entries.end(), std::make_move_iterator(files.begin()),
                 std::make_move_iterator(files.end()));
  return 0;
}

class Picker {
 public:
  Picker(Console& con, int x, int y, const PickerColors& colors)
      : con_(con), s_(con.screen), x_(x), y_(y), c_(colors), codec_(NameCodec::FromLocale()) {}

  std::string Run(std::string_view name) {
    const NameParts parts = ExpandAndSplit(name);
    pattern_ = parts.base + parts.extension;
    const std::optional<std::string> dir = FindPath(parts.directory, codec_);
    if (!dir) {
      ShowError(kInvalidDirectory);
      return {};
    }
    if (const int error = ReadDirectory(*dir, pattern_, codec_, entries_); error != 0) {
      ShowError(error == ENOENT || error == ENOTDIR ? std::string(kInvalidDirectory) : Reason(error));
      return {};
    }
    dir_ = *dir;
    if (!OpenWindow(s_, x_, y_, Right(), Bottom(), c_.text, c_.back, kStyleDouble, "", false))
      return {};
    CursorHidden(s_);
    std::string chosen;
    bool newDirectory = true;
    for (;;) {
      DrawTitledBox(s_, x_, y_, Right(), Bottom(), c_.text, c_.back, kStyleDouble,
                    CutFromLeft(codec_.Shown(dir_) + pattern_, kMaxBorderText));
      if (entries_.empty()) {
        s_.GotoXY(1, 1);
        s_.WriteLn(kNothingFound);
        // The key stays for whoever reads the keyboard next.
        con_.keys.WaitKey(kForever);
        break;
      }
      if (newDirectory) page_ = PickerPage{static_cast<int>(entries_.size()), 0, 0};
      DrawPage();
      DrawBar();
      if (!KeyLoop()) break;
      const FileEntry& entry = entries_[static_cast<std::size_t>(page_.Selected())];
      if (!entry.directory) {
        chosen = dir_ + entry.disk;
        break;
      }
      const std::string next = ExpandName(dir_ + entry.disk + "/");
      std::vector<FileEntry> nextEntries;
      if (const int error = ReadDirectory(next, pattern_, codec_, nextEntries); error != 0) {
        // The window stays on the directory it showed, the bar where it was.
        ShowError(Reason(error));
        newDirectory = false;
        continue;
      }
      dir_ = next;
      entries_ = std::move(nextEntries);
      newDirectory = true;
    }
    CloseWindow(s_);
    return chosen;
  }

 private:
  int Right() const { return x_ + kPickerWidth - 1; }
  int Bottom() const { return y_ + kPickerHeight - 1; }
  int CellColumn(int p) const { return x_ + 2 + (p % kPickerColumns) * kPickerPitch; }
  int CellRow(int p) const { return y_ + 1 + p / kPickerColumns; }

  std::string Reason(int error) const { return codec_.Shown(std::strerror(error)); }

  // The box stands inside the screen: a long reason is cut to fit.
  void ShowError(std::string message) {
    const int room = TextScreen::kColumns - (x_ + 11) - kErrorBoxFrame;
    message.resize(std::min(message.size(), static_cast<std::size_t>(std::max(room, 0))));
    ErrorBox(s_, con_.keys, x_ + 11, y_ + 2, message, con_.colorEnabled);
  }

  void DrawPage() {
    ClearRect(s_, x_ + 2, y_ + 1, Right() - 2, Bottom() - 1, c_.text, c_.back);
    const int last = std::min(page_.first + kPickerPage, page_.count) - page_.first;
    for (int p = 0; p < last; ++p)
      WriteAt(s_, CellColumn(p), CellRow(p), c_.text, c_.back,
              CellText(entries_[static_cast<std::size_t>(page_.first + p)]));
  }

  void DrawEntry(bool bar) {
    const FileEntry& e = entries_[static_cast<std::size_t>(page_.Selected())];
    WriteAt(s_, CellColumn(page_.bar), CellRow(page_.bar), bar ? c_.barText : c_.text,
            bar ? c_.barBack : c_.back, PadOrCut(CellText(e), kPickerCell));
  }

  // The bar, and the whole name of its entry on the bottom border.
  void DrawBar() {
    DrawEntry(true);
    const FileEntry& e = entries_[static_cast<std::size_t>(page_.Selected())];
    WriteAt(s_, x_ + 1, Bottom(), c_.text, c_.back,
            RepeatChar(kPickerWidth - 2, kDoubleHorizontal));
    WriteCentred(s_, x_, Right(), Bottom(), c_.text, c_.back,
                 " " + CutFromLeft(e.shown, kMaxBorderText) + " ");
  }

  // True when Enter chose the entry under the bar, false for Esc.
  bool KeyLoop() {
    for (;;) {
      const Key key = con_.keys.ReadKey();
      if (!key.Extended()) {
        if (key.ch == keys::kEnter) return true;
        if (key.ch == keys::kEsc) return false;
        continue;
      }
      DrawEntry(false);
      if (MovePickerBar(page_, key.scan)) DrawPage();
      DrawBar();
    }
  }

  Console& con_;
  TextScreen& s_;
  int x_, y_;
  PickerColors c_;
  NameCodec codec_;
  std::string dir_;      // as it stands on disk, ending in "/"
  std::string pattern_;  // the name and extension asked for, code page 437
  std::vector<FileEntry> entries_;
  PickerPage page_;
};

}  // namespace

bool MovePickerBar(PickerPage& page, uint8_t scan) {
  const int first = page.first;
  const auto exists = [&page](int p) { return page.first + p < page.count; };
  switch (scan) {
    case keys::kHome:
      page.bar = 0;
      page.first = 0;
      break;
    case keys::kEnd:
      page.first = page.count <= kPickerPage ? 0 : ((page.count - kPickerPage) / 4 + 1) * 4;
      page.bar = page.count - page.first - 1;
      break;
    case keys::kUp:
      if (page.bar > 3) {
        page.bar -= 4;
      } else if (page.first > 3) {
        page.first -= 4;
      }
      break;
    case keys::kDown:
      if (exists(page.bar + 4)) {
        if (page.bar + 5 > kPickerPage) {
          page.first += 4;
        } else {
          page.bar += 4;
        }
      }
      break;
    case keys::kLeft:
      if (--page.bar < 0) {
        if (page.first > 3) {
          page.first -= 4;
          page.bar = 3;
        } else {
          page.bar = 0;
        }
      }
      break;
    case keys::kRight:
      if (!exists(++page.bar)) {
        --page.bar;
      } else if (page.bar == kPickerPage) {
        page.first += 4;
        page.bar = kPickerPage - 4;
      }
      break;
    case keys::kPgUp:
      page.first -= kPickerPage;
      if (page.first < 0) {
        page.first = 0;
        page.bar %= 4;
      }
      break;
    case keys::kPgDn:
      if (page.first + kPickerPage < page.count) {
        page.first += kPickerPage;
        while (page.bar >= 0 && !exists(page.bar)) page.bar -= 4;
        // A short last page may hold no entry in the bar's column: its last
        // entry then, rather than a place before the page.
        if (page.bar < 0) page.bar = page.count - page.first - 1;
      } else {
        while (exists(page.bar + 4)) page.bar += 4;
      }
      break;
    default:
      break;
  }
  return page.first != first;
}

void PickFile(Console& con, int x, int y, std::string& name, const PickerColors& colors) {
  name = Picker(con, x, y, colors).Run(name);
}

bool ChooseFile(Console& con, std::string& name) {
  constexpr int kWhite = 15;
  PickerColors colors;
  if (con.colorEnabled) {
    const ColorScheme& s = con.scheme;
    colors = {s[Element::DirpickBack], s[Element::DirpickBorder], s[Element::DirpickText],
              s[Element::DirpickBarBack], s[Element::DirpickBarText]};
  } else {
    const int fg = CurrentForeground(con.screen), bg = CurrentBackground(con.screen);
    colors = {fg, bg, bg, bg, kWhite};
  }
  PickFile(con, 10, 9, name, colors);
  return !name.empty();
}

}  // namespace talvor

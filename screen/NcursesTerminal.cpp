#include "screen/NcursesTerminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>
#include <utility>

#include "base/Cp437.h"
#include "base/TextLines.h"

// Last: curses.h defines macros (move, erase, clear, timeout ...) that would
// break any header after it; term.h (for tputs) adds one for every terminfo
// capability (lines, columns, bell ...).
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace talvor {

namespace {

constexpr int kDefaultEscDelayMs = 50;
constexpr int64_t kNsPerMs = 1'000'000;
// ReadKey sleeps in slices this long, so no deadline arithmetic anywhere overflows.
constexpr int64_t kReadSliceNs = 60'000'000'000;
constexpr size_t kReadChunk = 256;
// A terminal being handed over (at the end, to another program) that takes
// nothing for this long is taken for stopped, and what it has not taken is
// dropped; one that takes bytes is waited for up to the longer time.
constexpr int64_t kDrainPatienceNs = 1'000'000'000;
constexpr int64_t kDrainMostNs = 5'000'000'000;

// PC colour number to terminal colour: the ANSI order swaps blue and red, cyan and brown.
constexpr std::array<short, 8> kAnsi{0, 4, 2, 6, 1, 5, 3, 7};
// The VGA text palette in the xterm 256-colour cube, so that brown is not a dark
// yellow and no theme greys the colours.
constexpr std::array<short, 16> kVga{16, 19, 34, 37, 124, 127, 130, 248,
                                     240, 63, 83, 87, 203, 207, 227, 231};
// Brightness of each PC colour (VGA palette, Rec. 601 luma, 0-255): monochrome
// drawing shows a background brighter than its foreground in reverse video.
constexpr std::array<int, 16> kLuma{0,  19,  100, 119, 51,  70,  89,  170,
                                    85, 104, 185, 204, 136, 155, 236, 255};

const char* kNoticeFormat = "TALVOR needs 80x%d, this terminal is %dx%d";

int EscDelayMs() {
  if (const char* env = std::getenv("ESCDELAY"); env && *env) {
    char* end = nullptr;
    const long ms = std::strtol(env, &end, 10);
    if (end != env && ms >= 0 && ms <= 10000) return static_cast<int>(ms);
  }
  return kDefaultEscDelayMs;
}

KeyDecoder::Text DecodeLocale(std::string_view bytes) {
  std::mbstate_t state{};
  wchar_t wc = 0;
  const size_t n = std::mbrtowc(&wc, bytes.data(), bytes.size(), &state);
  if (n == static_cast<size_t>(-2)) return {0, 0};
  if (n == static_cast<size_t>(-1) || n == 0) return {-1, 0};
  return {static_cast<int>(n), static_cast<char32_t>(wc)};
}

// Where tputs puts the bytes of a capability while ncurses has given the
// terminal back: into the text for the terminal's queue.
std::string* putBytesInto = nullptr;
int PutByte(int c) {
  if (putBytesInto) putBytesInto->push_back(static_cast<char>(c));
  return c;
}

// A description of the terminal on standard output of our own, opened anew:
// its O_NONBLOCK is ours, while the one standard output shares with the shell
// that started us (and with the programs SHELL starts) stays as it is. -1 when
// the terminal cannot be opened by name, or the name is another device.
int OpenOwnTerminal() {
  const char* name = ttyname(STDOUT_FILENO);
  if (!name) return -1;
  const int fd = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat mine{}, theirs{};
  if (fstat(fd, &mine) != 0 || fstat(STDOUT_FILENO, &theirs) != 0 || mine.st_rdev != theirs.st_rdev) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::unique_ptr<NcursesTerminal> NcursesTerminal::Create(WaitFn wait, Clock& clock,
                                                         std::string* whyNot) {
  auto t = std::make_unique<NcursesTerminal>(std::move(wait), clock);
  if (!t->Take(whyNot)) return nullptr;
  return t;
}

bool NcursesTerminal::Take(std::string* whyNot) {
  std::string reason;
  taken_ = Start(&reason);
  if (!taken_ && whyNot) *whyNot = reason;
  return taken_;
}

bool NcursesTerminal::Start(std::string* whyNot) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *whyNot = "standard input or output is not a terminal";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (!term || !*term) {
    *whyNot = "TERM is not set";
    return false;
  }
  // LC_CTYPE only: numbers are always written with a point.
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  decoder_.SetTextDecoder(DecodeLocale);
  escDelayNs_ = EscDelayMs() * kNsPerMs;

  // ncurses writes its output with write() on the descriptor of its stream,
  // and goes on trying while the terminal refuses (EAGAIN) or blocks with it;
  // so it draws into a memory file, which always takes everything, and the
  // bytes are passed on from there (Send). The screen that draws is given the
  // terminal of a second screen, made on the real terminal and never drawn
  // on: the modes (the start's, raw, the shell's at the end) and the size are
  // the real terminal's, and ncurses never writes there.
  drawnFd_ = memfd_create("talvor-screen", MFD_CLOEXEC);
  drawnFile_ = drawnFd_ >= 0 ? fdopen(drawnFd_, "w") : nullptr;
  if (!drawnFile_) {
    *whyNot = std::string("no memory file for the screen: ") + std::strerror(errno);
    return false;
  }
  modeScreen_ = newterm(nullptr, stdout, stdin);
  if (modeScreen_) ttyTerm_ = cur_term;
  screen_ = modeScreen_ ? newterm(nullptr, drawnFile_, stdin) : nullptr;
  if (!screen_) {
    *whyNot = std::string("unknown terminal type ") + term;
    return false;
  }
  set_term(screen_);
  drawingTerm_ = cur_term;
  set_curterm(ttyTerm_);
  outFd_ = OpenOwnTerminal();
  ownOutFd_ = outFd_ >= 0;
  if (!ownOutFd_) outFd_ = STDOUT_FILENO;
  // A terminal that cannot put the cursor where it is told (TERM=dumb, an
  // editor's shell buffer) would show the screen as a stream of characters.
  const char* moveCursor = tigetstr(const_cast<char*>("cup"));
  if (moveCursor == nullptr || moveCursor == reinterpret_cast<char*>(-1)) {
    endwin();
    set_curterm(drawingTerm_);
    delscreen(screen_);
    screen_ = nullptr;
    delscreen(modeScreen_);
    modeScreen_ = nullptr;
    *whyNot = std::string("the terminal type ") + term + " cannot move the cursor";
    return false;
  }
  if (!std::getenv("ESCDELAY")) set_escdelay(kDefaultEscDelayMs);
  ReadSize();  // newterm asked the memory file, which has no size
  raw();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  keypad(stdscr, FALSE);  // the bytes are decoded here, whatever terminfo claims
  intrflush(stdscr, FALSE);
  idlok(stdscr, TRUE);     // lets doupdate send a scrolled area as a scroll
  scrollok(stdscr, FALSE);  // the bottom-right cell must not scroll the screen
  if (has_colors() && start_color() == OK) {
    use_default_colors();
    colorLevel_ = COLORS >= 256 ? 256 : COLORS >= 16 ? 16 : COLORS >= 8 ? 8 : 0;
  }
  colorMode_ = colorLevel_ > 0;
  canBlink_ = (termattrs() & A_BLINK) != 0;
  wideOk_.assign(256, false);
  for (int c = 0; c < 256; ++c) {
    const char32_t u = cp437::ToUnicode(static_cast<uint8_t>(c));
    wideOk_[static_cast<size_t>(c)] = u == 0 || wcwidth(static_cast<wchar_t>(u)) == 1;
  }
  // Until a screen has once been given back (endwin) and taken again, ncurses
  // takes it for one driven by a low-level terminfo program and sends its
  // output after every cursor move: an idle second's clock would reach the
  // terminal in three writes, a full screen in forty. One round trip now,
  // before anything is drawn, lets every update go out in one write.
  endwin();
  doupdate();
  // The cursor's shape too goes out in a write of its own: once here, where
  // the terminal shows nothing yet, rather than with the first screen.
  curs_set(1);
  cursorVisibility_ = 1;
  active_ = true;
  Send();
  return true;
}

NcursesTerminal::~NcursesTerminal() {
  Restore();
  if (savedStdout_ >= 0) {
    dup2(savedStdout_, STDOUT_FILENO);
    ::close(savedStdout_);
  }
  // Each screen goes with its own TERMINAL.
  if (screen_) {
    set_curterm(drawingTerm_);
    delscreen(screen_);
  }
  if (modeScreen_) delscreen(modeScreen_);
  if (drawnFile_)
    std::fclose(drawnFile_);
  else if (drawnFd_ >= 0)
    ::close(drawnFd_);
  if (ownOutFd_) ::close(outFd_);
}

int NcursesTerminal::TerminalRows() const { return LINES; }
int NcursesTerminal::TerminalColumns() const { return COLS; }

// ---------------------------------------------------------------- the queue

void NcursesTerminal::TakeDrawn() {
  if (drawnFd_ < 0) return;
  const off_t size = ::lseek(drawnFd_, 0, SEEK_CUR);
  if (size <= 0) return;
  std::string drawn(static_cast<size_t>(size), '\0');
  const ssize_t n = ::pread(drawnFd_, drawn.data(), drawn.size(), 0);
  if (ftruncate(drawnFd_, 0) != 0) {
  }
  ::lseek(drawnFd_, 0, SEEK_SET);
  if (n > 0) Queue(std::string_view(drawn.data(), static_cast<size_t>(n)));
}

void NcursesTerminal::Queue(std::string_view bytes) {
  if (outputGone_ || bytes.empty()) return;
  if (outSent_ == out_.size()) {
    out_.clear();
    outSent_ = 0;
  }
  if (QueuedOutput() + bytes.size() > kOutputLimit && QueuedOutput() > 0) {
    // The newest bytes are kept: they are what the terminal needs to show
    // now. A sequence cut short by the drop ends at the next escape.
    out_.clear();
    outSent_ = 0;
    drawWhole_ = true;
  }
  out_.append(bytes);
  mostQueued_ = std::max(mostQueued_, QueuedOutput());
}

ssize_t NcursesTerminal::WriteNow(const char* data, size_t size) {
  if (ownOutFd_) return ::write(outFd_, data, size);
  // No description of our own: the shared one is non-blocking for this one
  // write only.
  const int flags = fcntl(outFd_, F_GETFL);
  if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(outFd_, F_SETFL, flags | O_NONBLOCK);
  const ssize_t n = ::write(outFd_, data, size);
  const int error = errno;
  if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(outFd_, F_SETFL, flags);
  errno = error;
  return n;
}

void NcursesTerminal::WriteQueued() {
  while (Held()) {
    const ssize_t n = WriteNow(out_.data() + outSent_, out_.size() - outSent_);
    if (n > 0) {
      outSent_ += static_cast<size_t>(n);
      ++terminalWrites_;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // The terminal is gone (EIO after a hang-up): nothing more goes there,
    // and no wait watches it. Its input side ends the program.
    outputGone_ = true;
  }
  out_.clear();
  outSent_ = 0;
}

void NcursesTerminal::Send() {
  TakeDrawn();
  WriteQueued();
}

int NcursesTerminal::WaitingFd() { return Held() ? outFd_ : -1; }

void NcursesTerminal::Writable(short /*revents*/) { WriteQueued(); }

bool NcursesTerminal::Drain() {
  WriteQueued();
  const int64_t start = clock_.NowNs();
  int64_t moved = start;
  while (Held()) {
    const int64_t now = clock_.NowNs();
    const int64_t giveUp = std::min(moved + kDrainPatienceNs, start + kDrainMostNs);
    if (now >= giveUp) break;
    // A plain poll, not the program's wait: while the terminal is handed
    // over nothing else may happen (a served client keying the rig between
    // the screen's end and the unkeying at exit); the wait is short.
    pollfd p{outFd_, POLLOUT, 0};
    const int64_t leftMs = (giveUp - now + kNsPerMs - 1) / kNsPerMs;
    if (::poll(&p, 1, static_cast<int>(leftMs)) < 0 && errno != EINTR) break;
    const size_t before = QueuedOutput();
    WriteQueued();
    if (QueuedOutput() < before) moved = clock_.NowNs();
  }
  gaveUp_ = Held();
  if (gaveUp_) {
    out_.clear();
    outSent_ = 0;
    drawWhole_ = true;
  }
  return !gaveUp_;
}

// ---------------------------------------------------------------- output

bool NcursesTerminal::TooSmall(const TextScreen& s) const {
  return COLS < TextScreen::kColumns || LINES < s.Rows();
}

void NcursesTerminal::ShowNotice(const TextScreen& s) {
  char text[96];
  std::snprintf(text, sizeof text, kNoticeFormat, s.Rows(), COLS, LINES);
  werase(stdscr);
  mvaddnstr(0, 0, text, COLS);
  wnoutrefresh(stdscr);
  doupdate();
  Send();
  tooSmall_ = true;
  noticeRows_ = s.Rows();
  shownValid_ = false;
}

short NcursesTerminal::PairFor(int fg, int bg) {
  const int key = fg << 8 | bg;
  if (auto it = pairs_.find(key); it != pairs_.end()) return it->second;
  if (nextPair_ >= COLOR_PAIRS) return 0;  // out of pairs: the terminal's default colours
  const short pair = nextPair_++;
  init_pair(pair, static_cast<short>(fg), static_cast<short>(bg));
  pairs_.emplace(key, pair);
  return pair;
}

unsigned long NcursesTerminal::AttrFor(uint8_t attr, short* pair) {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  attr_t a = A_NORMAL;
  *pair = 0;
  if (colorMode_ && colorLevel_ > 0) {
    if (colorLevel_ >= 256) {
      *pair = PairFor(kVga[fg], kVga[bg]);
    } else if (colorLevel_ >= 16) {
      *pair = PairFor(kAnsi[fg & 7] + (fg & 8), kAnsi[bg]);
    } else {
      *pair = PairFor(kAnsi[fg & 7], kAnsi[bg]);
      if (fg & 8) a |= A_BOLD;
    }
  } else {
    if (fg & 8) a |= A_BOLD;
    if (kLuma[bg] > kLuma[fg]) a |= A_REVERSE;
  }
  if (attr & kBlink) a |= canBlink_ ? A_BLINK : A_REVERSE;
  return a;
}

void NcursesTerminal::PutCell(int column, int row, Cell cell) {
  short pair = 0;
  const attr_t a = static_cast<attr_t>(AttrFor(cell.attr, &pair));
  if (utf8_ && wideOk_[cell.ch]) {
    const char32_t u = cp437::ToUnicode(cell.ch);
    const wchar_t text[2] = {u == 0 ? L' ' : static_cast<wchar_t>(u), 0};
    cchar_t cc;
    setcchar(&cc, text, a, pair, nullptr);
    mvadd_wch(row - 1, column - 1, &cc);
  } else {
    const cp437::NarrowGlyph g = cp437::Narrow(cell.ch);
    const chtype ch = g.acs ? NCURSES_ACS(g.acs) : static_cast<chtype>(static_cast<unsigned char>(g.ascii));
    // ERR at the bottom-right cell only says the cursor cannot move on; the cell is set.
    mvaddch(row - 1, column - 1, ch | a | COLOR_PAIR(pair));
  }
}

void NcursesTerminal::Draw(const TextScreen& s, bool full) {
  const int rows = s.Rows();
  if (full) {
    werase(stdscr);
    shown_.assign(static_cast<size_t>(rows * TextScreen::kColumns), Cell{});
    shownRows_ = rows;
  }
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const Cell& cell = s.At(column, row);
      Cell& shown = shown_[static_cast<size_t>((row - 1) * TextScreen::kColumns + column - 1)];
      if (!full && shown == cell) continue;
      PutCell(column, row, cell);
      shown = cell;
    }
  }
  const int visibility = s.GetCursorShape() == CursorShape::Normal ? 1 : 0;
  if (visibility != cursorVisibility_) {
    curs_set(visibility);
    cursorVisibility_ = visibility;
  }
  wmove(stdscr, s.CursorRow() - 1, s.CursorColumn() - 1);
  wnoutrefresh(stdscr);
  doupdate();
  Send();
  shownGeneration_ = s.Generation();
  shownValid_ = true;
  tooSmall_ = false;
}

void NcursesTerminal::SoundBells(const TextScreen& s) {
  const uint64_t rung = s.BellsRung();
  for (uint64_t i = bellsSeen_; i < rung; ++i) beep();
  bellsSeen_ = rung;
  Send();
}

void NcursesTerminal::Present(const TextScreen& s) {
  last_ = &s;
  if (!active_) return;
  // The terminal has not taken the last update yet: the model is kept, and
  // the difference to it goes once the queue has gone (ncurses' idea of the
  // terminal already counts what is queued). So at most one update waits.
  if (Held()) return;
  if (std::exchange(drawWhole_, false)) {
    clearok(curscr, TRUE);
    shownValid_ = false;
    tooSmall_ = false;
  }
  SoundBells(s);
  if (TooSmall(s)) {
    if (!tooSmall_ || noticeRows_ != s.Rows()) ShowNotice(s);
    return;
  }
  const bool full = !shownValid_ || shownRows_ != s.Rows();
  if (!full && s.Generation() == shownGeneration_) return;
  Draw(s, full);
}

void NcursesTerminal::Repaint(const TextScreen& s) {
  last_ = &s;
  if (!active_) return;
  clearok(curscr, TRUE);
  shownValid_ = false;
  tooSmall_ = false;
  Present(s);
}

void NcursesTerminal::SetColorMode(bool color) {
  if (color == colorMode_) return;
  colorMode_ = color;
  shownValid_ = false;
}

void NcursesTerminal::HandleResize() {
  if (!active_) {
    resizePending_ = true;
    return;
  }
  resizePending_ = false;
  ++resizes_;
  if (tooSmall_) Pump();  // what was typed behind the notice goes before the screen returns
  ReadSize();
  shownValid_ = false;
  tooSmall_ = false;
  if (last_) Repaint(*last_);
}

void NcursesTerminal::ReadSize() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
}

void NcursesTerminal::TakeForeground() {
  if (!foregroundWhenRestored_) return;  // started in the background: not ours to take
  const pid_t ours = getpgrp();
  const pid_t holder = tcgetpgrp(STDIN_FILENO);
  if (holder < 0 || holder == ours) return;
  // From the background tcsetpgrp (and any later change of the terminal's mode)
  // would stop the program with SIGTTOU; blocked, the call goes through.
  sigset_t ttou, saved;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &saved);
  tcsetpgrp(STDIN_FILENO, ours);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

void NcursesTerminal::Restore() {
  if (!active_) return;
  active_ = false;
  foregroundWhenRestored_ = tcgetpgrp(STDIN_FILENO) == getpgrp();
  // What is queued goes before the screen is given back, while the mode is
  // still ours. endwin then sets the shell's mode on the terminal and puts
  // the cursor and the terminal's own screen (rmcup) into the queue.
  const bool took = Drain();
  endwin();
  TakeDrawn();
  if (took) Drain();
  if (gaveUp_ || !took) {
    out_.clear();
    outSent_ = 0;
    gaveUp_ = true;
    // A terminal that takes nothing would hold the next plain write to
    // standard output for ever, the last words at the end among them: until
    // Resume, standard output is our non-blocking description, and such a
    // write fails at once instead.
    if (ownOutFd_ && savedStdout_ < 0) {
      std::fflush(stdout);
      savedStdout_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
      if (savedStdout_ >= 0) dup2(outFd_, STDOUT_FILENO);
    }
  }
  std::fflush(stdout);
}

void NcursesTerminal::Resume() {
  if (active_ || !screen_) return;
  if (savedStdout_ >= 0) {
    dup2(savedStdout_, STDOUT_FILENO);
    ::close(savedStdout_);
    savedStdout_ = -1;
  }
  gaveUp_ = false;
  TakeForeground();
  active_ = true;
  reset_prog_mode();
  cursorVisibility_ = -1;
  ReadSize();
  resizePending_ = false;
  shownValid_ = false;
  tooSmall_ = false;
  drawWhole_ = false;  // drawn whole now
  if (last_) {
    Repaint(*last_);
  } else {
    doupdate();
    Send();
  }
}

void NcursesTerminal::ClearOutside() {
  if (active_ || !screen_) return;
  TakeForeground();
  std::string out;
  const char* clear = tigetstr("clear");
  if (clear && clear != reinterpret_cast<const char*>(-1)) {
    putBytesInto = &out;
    tputs(clear, 1, PutByte);
    putBytesInto = nullptr;
  } else {
    out = "\x1b[H\x1b[2J";
  }
  SendOutside(out);
}

void NcursesTerminal::WriteOutside(std::string_view text) {
  if (active_ || !screen_) return;
  TakeForeground();
  // The terminal's mode is whatever the last program left; "\r\n" ends a line in any.
  std::string out;
  for (const char c : Cp437ToLocale(text)) {
    if (c == '\n') out += '\r';
    out += c;
  }
  SendOutside(out);
}

void NcursesTerminal::SendOutside(std::string_view bytes) {
  // A terminal given up on at Restore gets nothing until Resume: what it has
  // not taken would reach it in between what the other program writes.
  if (gaveUp_) return;
  // Before the program that is to come writes there: bounded, as at the end.
  Queue(bytes);
  Drain();
}

void NcursesTerminal::WaitKeyOutside() {
  if (active_ || !screen_) return;
  TakeForeground();
  // The program's own mode (raw, no echo) only for the one key: Ctrl-C is a key
  // here, not a signal.
  reset_prog_mode();
  flushinp();  // what was typed while the program ran is no answer to the question
  keys_.clear();
  decoder_.Reset();
  while (!inputGone_) {
    ReadAvailable();
    if (decoder_.Pending() && clock_.NowNs() - pendingSinceNs_ >= escDelayNs_) decoder_.Flush();
    TakeDecoded();
    if (!keys_.empty()) break;
    const int64_t wake = decoder_.Pending() ? pendingSinceNs_ + escDelayNs_ : clock_.NowNs() + kReadSliceNs;
    wait_(STDIN_FILENO, POLLIN, wake);
  }
  // The key is used up, and whatever came with it (the rest of a sequence, a paste).
  ReadAvailable();
  keys_.clear();
  decoder_.Reset();
}

// ---------------------------------------------------------------- input

void NcursesTerminal::InputGone() {
  if (inputGone_) return;
  inputGone_ = true;
  if (onInputGone) onInputGone();
}

void NcursesTerminal::ReadAvailable(bool ready) {
  if (inputGone_ || !taken_) return;
  bool got = false;
  for (;;) {
    // Standard input blocks: it is read only when a poll (or the wait that
    // just ended) says that something is there.
    if (!ready) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      const int r = ::poll(&p, 1, 0);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      if (p.revents & POLLNVAL) {
        InputGone();
        break;
      }
    }
    ready = false;
    char buf[kReadChunk];
    ++readCalls_;
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
      if (!got) ++batch_;
      got = true;
      decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)));
      pendingSinceNs_ = clock_.NowNs();
      // Looked at again at once, also after a short read: the rest of what
      // was typed together (a line and its Enter sent by another program) is
      // then one arrival with it, and DiscardNewArrivals keeps it.
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    InputGone();  // end of file, or the terminal is gone (EIO)
    break;
  }
}

void NcursesTerminal::TakeDecoded() {
  while (const auto k = decoder_.Next()) {
    keys_.push_back(Arrival{*k, batch_});
    ++arrivals_;
  }
  bool rang = false;
  for (int n = decoder_.TakeRefused(); n > 0; --n)
    if (active_) rang = beep() == OK;  // a character with no code page 437 form
  if (rang) Send();
}

void NcursesTerminal::Pump(bool ready) {
  ReadAvailable(ready);
  if (decoder_.Pending() && clock_.NowNs() - pendingSinceNs_ >= escDelayNs_) decoder_.Flush();
  TakeDecoded();
  // Behind the notice the user sees nothing a key does (a keyed transmitter, a
  // new frequency); only the way out stays open.
  if (tooSmall_)
    std::erase_if(keys_, [](const Arrival& a) { return a.key != Key::Ext(keys::kAltX); });
}

bool NcursesTerminal::KeyPressed() {
  Pump();
  return !keys_.empty();
}

bool NcursesTerminal::WaitKey(int64_t deadlineNs) { return Wait(deadlineNs, false); }

bool NcursesTerminal::WaitKeyOrResize(int64_t deadlineNs) { return Wait(deadlineNs, true); }

bool NcursesTerminal::Wait(int64_t deadlineNs, bool endOnResize) {
  const uint64_t resizes = resizes_;
  // Whether the wait ended with input that nobody has read since (the
  // program's SIGWINCH handler, which runs inside it, may have): then it is
  // read without polling for it first.
  bool ready = false;
  // The program's SIGWINCH handler runs inside wait_; it ends that wait when
  // asked to (ResizeEndsWait).
  auto waitHere = [&](int fd, short events, int64_t until) {
    const uint64_t readsBefore = readCalls_;
    resizeEndsWait_ = endOnResize;
    const short revents = wait_(fd, events, until);
    resizeEndsWait_ = false;
    ready = (revents & POLLIN) != 0 && readCalls_ == readsBefore;
  };
  for (;;) {
    // Also with a key at hand: what came before a ReadKey began is no new
    // arrival for DiscardNewArrivals, so it is taken in now.
    Pump(ready);
    ready = false;
    if (!keys_.empty()) return true;
    if (endOnResize && resizes_ != resizes) return false;
    const int64_t now = clock_.NowNs();
    if (now >= deadlineNs) return false;
    if (inputGone_ || !taken_) {
      waitHere(-1, 0, deadlineNs);
      return false;
    }
    int64_t wake = deadlineNs;
    if (decoder_.Pending()) wake = std::min(wake, pendingSinceNs_ + escDelayNs_);
    waitHere(STDIN_FILENO, POLLIN, wake);
  }
}

Key NcursesTerminal::ReadKey() {
  if (!taken_) return Key::Char(keys::kEsc);  // nobody can type yet
  readBeganBatch_ = batch_;
  while (!WaitKey(clock_.NowNs() + kReadSliceNs)) {
  }
  const Arrival a = keys_.front();
  keys_.pop_front();
  lastKeyBatch_ = a.batch;
  return a.key;
}

bool NcursesTerminal::TakeWaiting(Key key) {
  Pump();
  const auto it = std::find_if(keys_.begin(), keys_.end(), [&](const Arrival& a) { return a.key == key; });
  if (it == keys_.end()) return false;
  keys_.erase(it);
  return true;
}

bool NcursesTerminal::WaitNewKey(int64_t deadlineNs) {
  Pump();
  const uint64_t arrivedBefore = arrivals_;
  for (;;) {
    if (arrivals_ != arrivedBefore) return true;
    if (clock_.NowNs() >= deadlineNs) return false;
    if (inputGone_ || !taken_) {
      wait_(-1, 0, deadlineNs);
      return false;
    }
    int64_t wake = deadlineNs;
    if (decoder_.Pending()) wake = std::min(wake, pendingSinceNs_ + escDelayNs_);
    wait_(STDIN_FILENO, POLLIN, wake);
    // Polled again before reading: the program's SIGWINCH handler, which runs
    // inside the wait, may have read the input that ended it.
    Pump();
  }
}

void NcursesTerminal::DiscardNewArrivals() {
  Pump();
  const uint64_t keepUpTo = std::max(readBeganBatch_, lastKeyBatch_);
  std::erase_if(keys_, [&](const Arrival& a) { return a.batch > keepUpTo; });
  if (batch_ > keepUpTo) decoder_.Reset();
}

void NcursesTerminal::DiscardAll() {
  Pump();
  keys_.clear();
  decoder_.Reset();
}

}  // namespace talvor

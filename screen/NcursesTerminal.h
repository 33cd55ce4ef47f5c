#pragma once
// The controlling terminal through ncurses (wide-character ncursesw): shows the
// text screen model and reads the keyboard. The only part of the program that
// talks to the terminal; no ncurses type leaks out of it.
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Poller.h"
#include "screen/KeyDecoder.h"
#include "screen/Terminal.h"

struct screen;  // ncurses' SCREEN
struct term;    // its TERMINAL

namespace talvor {

// Output never waits for the terminal: ncurses draws into memory, and what it
// drew is queued here and written to the terminal as far as it takes it now;
// the rest goes out from the program's waits (PollOutput), and while some is
// still queued a new model is not drawn but kept, and drawn once it has gone.
class NcursesTerminal final : public LendableDisplay, public Keyboard, public PollOutput {
 public:
  // Blocks until fd reports one of the events or the deadline (clock ns)
  // passes; returns the revents, 0 at the deadline. The program's Poller.
  using WaitFn = std::function<short(int fd, short events, int64_t deadlineNs)>;

  // A terminal not taken yet: it touches neither standard input nor output, no
  // key comes from it, and a wait for one sleeps to its deadline.
  NcursesTerminal(WaitFn wait, Clock& clock) : wait_(std::move(wait)), clock_(clock) {}
  // Takes the terminal on standard input and output. False, with the reason
  // in whyNot, when either is not a terminal or TERM is unset or unknown.
  bool Take(std::string* whyNot);
  bool Taken() const { return taken_; }
  // Made and taken at once; null when it cannot be taken.
  static std::unique_ptr<NcursesTerminal> Create(WaitFn wait, Clock& clock, std::string* whyNot);
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  // Standard input reached its end or failed (the terminal went away without a
  // hang-up signal). Called once; the program is expected to end as for SIGHUP.
  // Key reads go on sleeping afterwards and never return at once.
  std::function<void()> onInputGone;

  // --- Display ---
  void Present(const TextScreen& screen) override;
  void Repaint(const TextScreen& screen) override;
  void SetColorMode(bool color) override;
  bool HasColors() const override { return colorLevel_ > 0; }
  int TerminalRows() const override;
  void Restore() override;
  // Takes the terminal back: its foreground first when a program took it (an
  // interactive shell takes a process group of its own), then the size, read
  // anew since that program got any SIGWINCH, and the model drawn again.
  void Resume() override;

  // --- LendableDisplay ---
  void ClearOutside() override;
  void WriteOutside(std::string_view text) override;
  void WaitKeyOutside() override;

  // SIGWINCH: takes the new size and redraws the last model presented (or the
  // notice when the terminal is now too small).
  void HandleResize();
  // A WaitKeyOrResize is in progress: after HandleResize the caller ends the
  // wait it is called from (Poller::EndWait), so that the prompt comes back.
  bool ResizeEndsWait() const { return resizeEndsWait_; }
  int TerminalColumns() const;
  bool Utf8() const { return utf8_; }

  // --- PollOutput: the queue for the terminal ---
  int WaitingFd() override;
  void Writable(short revents) override;
  // Bytes queued for the terminal now, and the most ever queued.
  std::size_t QueuedOutput() const { return out_.size() - outSent_; }
  std::size_t MostQueuedOutput() const { return mostQueued_; }
  // The queue holds at most this much; what would go beyond it drops what has
  // not gone yet, and the screen is drawn whole once the terminal takes again.
  static constexpr std::size_t kOutputLimit = 256 * 1024;
  // write() calls that gave the terminal bytes, ever.
  uint64_t TerminalWrites() const { return terminalWrites_; }

  // --- Keyboard ---
  bool KeyPressed() override;
  Key ReadKey() override;
  bool WaitKey(int64_t deadlineNs) override;
  bool WaitKeyOrResize(int64_t deadlineNs) override;
  bool TakeWaiting(Key key) override;
  bool WaitNewKey(int64_t deadlineNs) override;
  void DiscardNewArrivals() override;
  void DiscardAll() override;

 private:
  bool Start(std::string* whyNot);

  // Output.
  bool TooSmall(const TextScreen& s) const;
  void ShowNotice(const TextScreen& s);
  void Draw(const TextScreen& s, bool full);
  void PutCell(int column, int row, Cell cell);
  unsigned long AttrFor(uint8_t attr, short* pair);
  short PairFor(int fg, int bg);
  void SoundBells(const TextScreen& s);
  void ReadSize();
  void TakeForeground();

  // The queue for the terminal.
  void Send();          // takes what ncurses drew, and writes what the terminal takes
  void TakeDrawn();
  void Queue(std::string_view bytes);
  void WriteQueued();
  bool Held() const { return outSent_ < out_.size() && !outputGone_; }
  // Waits, a bounded time, until the terminal has taken the queue: when the
  // terminal is handed over. False when it gave up, the queue then dropped.
  bool Drain();
  ssize_t WriteNow(const char* data, std::size_t size);
  void SendOutside(std::string_view bytes);  // while lent: queued and drained

  // Input.
  // `ready`: a wait has just reported input, which is read without a poll.
  void Pump(bool ready = false);
  bool Wait(int64_t deadlineNs, bool endOnResize);
  void ReadAvailable(bool ready = false);
  void TakeDecoded();
  void InputGone();

  WaitFn wait_;
  Clock& clock_;
  struct screen* screen_ = nullptr;
  struct screen* modeScreen_ = nullptr;  // on the real terminal; holds its modes
  struct term* drawingTerm_ = nullptr;   // the TERMINAL newterm made for the memory file
  struct term* ttyTerm_ = nullptr;       // modeScreen_'s, which screen_ uses
  int drawnFd_ = -1;                    // the memory file ncurses writes into
  std::FILE* drawnFile_ = nullptr;
  int outFd_ = -1;                      // where the queue is written: see Start
  bool ownOutFd_ = false;               // a description of our own, non-blocking
  int savedStdout_ = -1;                // standard output while it is swapped for outFd_
  std::string out_;
  std::size_t outSent_ = 0;
  std::size_t mostQueued_ = 0;
  uint64_t terminalWrites_ = 0;
  bool outputGone_ = false;
  bool drawWhole_ = false;  // bytes were dropped: the terminal shows something unknown
  bool gaveUp_ = false;     // the last Drain gave up: the terminal takes nothing
  bool taken_ = false;
  bool active_ = false;
  bool utf8_ = false;
  int colorLevel_ = 0;  // 0, 8, 16 or 256 colours
  bool colorMode_ = true;
  bool canBlink_ = false;
  std::map<int, short> pairs_;
  short nextPair_ = 1;
  std::vector<bool> wideOk_;  // the code's Unicode glyph is one column wide here

  const TextScreen* last_ = nullptr;
  std::vector<Cell> shown_;
  int shownRows_ = 0;
  bool shownValid_ = false;
  bool tooSmall_ = false;
  int noticeRows_ = 0;  // the model's rows the notice asks for
  bool resizePending_ = false;
  uint64_t resizes_ = 0;
  bool resizeEndsWait_ = false;
  // The program's group had the terminal's foreground when it was given back.
  bool foregroundWhenRestored_ = false;
  uint64_t shownGeneration_ = 0;
  int cursorVisibility_ = -1;
  uint64_t bellsSeen_ = 0;

  struct Arrival {
    Key key;
    uint64_t batch;
  };
  KeyDecoder decoder_;
  std::deque<Arrival> keys_;
  uint64_t batch_ = 0;           // one per read of the input that brought bytes
  uint64_t readBeganBatch_ = 0;  // the latest batch when the last ReadKey began
  uint64_t lastKeyBatch_ = 0;    // the batch of the key it returned
  uint64_t readCalls_ = 0;       // read()s of standard input, ever
  uint64_t arrivals_ = 0;        // keys decoded, ever
  int64_t pendingSinceNs_ = 0;
  int64_t escDelayNs_ = 50'000'000;
  bool inputGone_ = false;
};

}  // namespace talvor

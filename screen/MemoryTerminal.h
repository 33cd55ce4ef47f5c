#pragma once
// Test doubles of the terminal seam: a display that keeps what it was shown and
// counts how often, and a keyboard that plays a script of keys on a FakeClock.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "screen/Terminal.h"
#include "screen/TextScreen.h"

namespace talvor {

class MemoryTerminal final : public LendableDisplay {
 public:
  explicit MemoryTerminal(int rows = 25, bool hasColors = true);

  void Present(const TextScreen& screen) override;
  void Repaint(const TextScreen& screen) override;
  void SetColorMode(bool color) override { colorMode_ = color; }
  bool HasColors() const override { return hasColors_; }
  int TerminalRows() const override { return rows_; }
  void Restore() override;
  void Resume() override;
  // Outside the model: allowed only while restored (std::logic_error otherwise).
  void ClearOutside() override;
  void WriteOutside(std::string_view text) override;
  void WaitKeyOutside() override;

  void SetTerminalRows(int rows) { rows_ = rows; }
  void SetHasColors(bool hasColors) { hasColors_ = hasColors; }

  // Every call of Present, and those that found the model changed and drew it.
  int Presents() const { return presents_; }
  int Draws() const { return draws_; }
  int Repaints() const { return repaints_; }
  // Bells sounded at Present (one per bell rung in the model since the last one).
  int Bells() const { return bells_; }
  int Restores() const { return restores_; }
  int Resumes() const { return resumes_; }
  bool ColorMode() const { return colorMode_; }
  // Restore taken and no Resume since.
  bool Restored() const { return restored_; }
  // What was written on the real terminal since it was last cleared, and how
  // often it was cleared and a key awaited there.
  const std::string& Outside() const { return outside_; }
  int OutsideClears() const { return outsideClears_; }
  int OutsideKeyWaits() const { return outsideKeyWaits_; }

  // What the terminal shows: the cells and cursor of the latest drawn model.
  int ShownRows() const { return shownRows_; }
  const Cell& Shown(int column, int row) const;
  std::string ShownRow(int row) const;
  int ShownCursorColumn() const { return cursorCol_; }
  int ShownCursorRow() const { return cursorRow_; }
  CursorShape ShownCursorShape() const { return cursorShape_; }

 private:
  void CopyFrom(const TextScreen& screen);
  void MustBeRestored(const char* call) const;

  int rows_;
  bool hasColors_;
  bool colorMode_;
  bool restored_ = false;
  int presents_ = 0, draws_ = 0, repaints_ = 0, bells_ = 0, restores_ = 0, resumes_ = 0;
  std::string outside_;
  int outsideClears_ = 0, outsideKeyWaits_ = 0;
  bool drawnOnce_ = false;
  uint64_t generation_ = 0;
  uint64_t bellsSeen_ = 0;
  int shownRows_ = 0;
  std::vector<Cell> shown_;
  int cursorCol_ = 1, cursorRow_ = 1;
  CursorShape cursorShape_ = CursorShape::Normal;
};

// What a ScriptedKeyboard does once every key of its script has been read.
struct WhenExhausted {
  // `key` is waiting for ever: KeyPressed and WaitKey say so at once, ReadKey
  // returns it as often as it is called, and the clock stands still.
  static WhenExhausted KeyForEver(Key key) { return WhenExhausted{true, key, 0}; }
  // No key comes: ReadKey throws std::runtime_error at once; KeyPressed and
  // WaitKey (which sleeps to its deadline) answer "no key" `waits` times and
  // then throw as well, so that a caller waiting for a key it was never given
  // fails instead of hanging, however it waits.
  static WhenExhausted ThrowAfter(int waits) { return WhenExhausted{false, Key{}, waits}; }

  // Above UP and DOWN's 65535 steps, each of which looks for Ctrl-C once.
  static constexpr int kDefaultWaits = 100000;

  bool keyForEver = false;
  Key key;
  int waits = kDefaultWaits;
};

// Keys with their arrival times on a FakeClock. A key is waiting once the clock
// has reached its arrival; ReadKey and WaitKey move the clock on to the next
// arrival (or the deadline) instead of sleeping.
class ScriptedKeyboard final : public Keyboard {
 public:
  explicit ScriptedKeyboard(FakeClock& clock) : clock_(clock) {}

  // Queues a key arriving at clock time atNs (keys stay in arrival order).
  void Push(Key key, int64_t atNs);
  // Queues a key arriving delayNs after the latest queued key (or after now).
  void PushAfter(Key key, int64_t delayNs = 0);
  // Each byte of the text as a character key, all arriving together.
  void Type(std::string_view text, int64_t delayNs = 0);
  // Keys queued and not yet read or discarded, arrived or not.
  int Queued() const { return static_cast<int>(queue_.size()); }

  // Runs before every ReadKey and WaitKey, as the program's poller lets the
  // screen catch up before it sleeps (tests present a MemoryTerminal here).
  std::function<void()> beforeWait;
  // What comes once the script is used up (ReadKey throws by default). Keys
  // pushed later are read first; the count of "no key" answers starts again.
  WhenExhausted whenExhausted;

  bool KeyPressed() override;
  Key ReadKey() override;
  bool WaitKey(int64_t deadlineNs) override;
  // The key for ever counts as waiting: taken as often as asked for, and no
  // newer key comes behind it than those the script still holds.
  bool TakeWaiting(Key key) override;
  bool WaitNewKey(int64_t deadlineNs) override;
  // Drops the keys that have arrived later than the last ReadKey began and than
  // the key it returned (keys that arrived together with that key stay).
  void DiscardNewArrivals() override;
  void DiscardAll() override;

 private:
  struct Entry {
    Key key;
    int64_t at;
  };
  // Counts one "no key" answer past the end of the script; throws past the bound.
  void CountExhaustedWait(const char* call);

  FakeClock& clock_;
  std::deque<Entry> queue_;
  int64_t readBegan_ = INT64_MIN;
  int64_t lastArrival_ = INT64_MIN;
  int waitsExhausted_ = 0;  // "no key" answers since the script ran out
};

}  // namespace talvor

#pragma once
// The terminal and keyboard seam. Production: ncurses on the controlling terminal.
// Tests: an in-memory terminal with a scripted key queue.
#include <cstdint>
#include <memory>
#include <string_view>

#include "screen/Keys.h"
#include "screen/TextScreen.h"

namespace talvor {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // True when a key is waiting; never blocks.
  virtual bool KeyPressed() = 0;
  // Next key; blocks (in poll) until one arrives.
  virtual Key ReadKey() = 0;
  // Blocks until a key is waiting or the deadline (Clock ns) passes.
  virtual bool WaitKey(int64_t deadlineNs) = 0;
  // As WaitKey, and also comes back (false) when the terminal was resized
  // during the wait, so that the prompt sees a terminal that has become too
  // short at once. A keyboard without a terminal of its own only waits.
  virtual bool WaitKeyOrResize(int64_t deadlineNs) { return WaitKey(deadlineNs); }
  // Takes the first waiting `key` out of the queue; the keys before and behind
  // it stay waiting, in their order. False when none is waiting; never blocks.
  virtual bool TakeWaiting(Key key) = 0;
  // Blocks until a key arrives behind those that were waiting when the call
  // began, or the deadline (Clock ns) passes: a pause that leaves the keys
  // typed meanwhile where they are, and still wakes when one comes.
  virtual bool WaitNewKey(int64_t deadlineNs) = 0;
  // Drops keys that arrived after the last ReadKey began (typed while a key was
  // being handled); keys that had arrived together before it are kept.
  virtual void DiscardNewArrivals() = 0;
  // Drops every waiting key.
  virtual void DiscardAll() = 0;
};

class Display {
 public:
  virtual ~Display() = default;
  // Sends the difference between what the terminal shows and the model, once.
  virtual void Present(const TextScreen& screen) = 0;
  // Draws the whole terminal anew from the model (Ctrl-L, resize).
  virtual void Repaint(const TextScreen& screen) = 0;
  // ColorEnabled: true draws the PC colours, false the terminal's default
  // colours with bold and reverse.
  virtual void SetColorMode(bool color) = 0;
  virtual bool HasColors() const = 0;
  // Rows of the terminal (for HIRES).
  virtual int TerminalRows() const = 0;
  // Gives the terminal back as it was (mode, cursor, screen). Idempotent; safe
  // when the terminal is already gone.
  virtual void Restore() = 0;
  // Takes the terminal again after Restore (shell escape).
  virtual void Resume() = 0;
};

// A display that can be lent to another program (SHELL, DIR). Between Restore
// and Resume the terminal is in its normal mode and shows its normal screen;
// what the program itself still shows and asks there goes straight to the
// terminal, not into the model.
class LendableDisplay : public Display {
 public:
  // Clears the real screen.
  virtual void ClearOutside() = 0;
  // Writes code page 437 text on the real terminal, in its encoding; "\n"
  // starts a new line.
  virtual void WriteOutside(std::string_view text) = 0;
  // Waits for one key, read without echo or Enter; keys typed before the wait
  // and the rest of the key's escape sequence are dropped.
  virtual void WaitKeyOutside() = 0;
};

}  // namespace talvor

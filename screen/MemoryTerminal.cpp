#include "screen/MemoryTerminal.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace talvor {

namespace {
// Far enough for "never" without overflowing anybody's deadline arithmetic.
constexpr int64_t kForeverNs = int64_t{1} << 62;

// now + kForeverNs, held at the largest time instead of wrapping round.
int64_t ForeverFrom(int64_t now) {
  return now > std::numeric_limits<int64_t>::max() - kForeverNs ? std::numeric_limits<int64_t>::max()
                                                                 : now + kForeverNs;
}
}  // namespace

MemoryTerminal::MemoryTerminal(int rows, bool hasColors)
    : rows_(rows), hasColors_(hasColors), colorMode_(hasColors) {}

void MemoryTerminal::Present(const TextScreen& screen) {
  ++presents_;
  if (restored_) return;  // the terminal belongs to someone else until Resume
  const uint64_t rung = screen.BellsRung();
  if (rung > bellsSeen_) bells_ += static_cast<int>(rung - bellsSeen_);
  bellsSeen_ = rung;
  if (drawnOnce_ && screen.Generation() == generation_ && screen.Rows() == shownRows_) return;
  ++draws_;
  CopyFrom(screen);
}

void MemoryTerminal::Repaint(const TextScreen& screen) {
  ++repaints_;
  if (restored_) return;
  bellsSeen_ = screen.BellsRung();
  CopyFrom(screen);
}

void MemoryTerminal::Restore() {
  if (!restored_) ++restores_;
  restored_ = true;
}

void MemoryTerminal::Resume() {
  ++resumes_;
  restored_ = false;
  drawnOnce_ = false;  // whatever ran meanwhile has overwritten the terminal
}

void MemoryTerminal::MustBeRestored(const char* call) const {
  if (!restored_) throw std::logic_error(std::string(call) + " while the model is shown");
}

void MemoryTerminal::ClearOutside() {
  MustBeRestored("ClearOutside");
  ++outsideClears_;
  outside_.clear();
}

void MemoryTerminal::WriteOutside(std::string_view text) {
  MustBeRestored("WriteOutside");
  outside_ += text;
}

void MemoryTerminal::WaitKeyOutside() {
  MustBeRestored("WaitKeyOutside");
  ++outsideKeyWaits_;
}

void MemoryTerminal::CopyFrom(const TextScreen& screen) {
  shownRows_ = screen.Rows();
  shown_.resize(static_cast<size_t>(shownRows_ * TextScreen::kColumns));
  for (int row = 1; row <= shownRows_; ++row)
    for (int c = 1; c <= TextScreen::kColumns; ++c)
      shown_[static_cast<size_t>((row - 1) * TextScreen::kColumns + c - 1)] = screen.At(c, row);
  cursorCol_ = screen.CursorColumn();
  cursorRow_ = screen.CursorRow();
  cursorShape_ = screen.GetCursorShape();
  generation_ = screen.Generation();
  drawnOnce_ = true;
}

const Cell& MemoryTerminal::Shown(int column, int row) const {
  static const Cell kNothing{};
  if (column < 1 || column > TextScreen::kColumns || row < 1 || row > shownRows_) return kNothing;
  return shown_[static_cast<size_t>((row - 1) * TextScreen::kColumns + column - 1)];
}

std::string MemoryTerminal::ShownRow(int row) const {
  std::string text(TextScreen::kColumns, ' ');
  for (int c = 1; c <= TextScreen::kColumns; ++c)
    text[static_cast<size_t>(c - 1)] = static_cast<char>(Shown(c, row).ch);
  return text;
}

void ScriptedKeyboard::Push(Key key, int64_t atNs) {
  auto pos = std::upper_bound(queue_.begin(), queue_.end(), atNs,
                              [](int64_t t, const Entry& e) { return t < e.at; });
  queue_.insert(pos, Entry{key, atNs});
  waitsExhausted_ = 0;
}

void ScriptedKeyboard::PushAfter(Key key, int64_t delayNs) {
  const int64_t base = queue_.empty() ? clock_.NowNs() : std::max(queue_.back().at, clock_.NowNs());
  Push(key, base + delayNs);
}

void ScriptedKeyboard::Type(std::string_view text, int64_t delayNs) {
  const int64_t base = queue_.empty() ? clock_.NowNs() : std::max(queue_.back().at, clock_.NowNs());
  for (char c : text) Push(Key::Char(static_cast<uint8_t>(c)), base + delayNs);
}

void ScriptedKeyboard::CountExhaustedWait(const char* call) {
  if (++waitsExhausted_ > whenExhausted.waits)
    throw std::runtime_error(std::string("ScriptedKeyboard: ") + call +
                             " keeps waiting with no key left in the script");
}

bool ScriptedKeyboard::KeyPressed() {
  if (queue_.empty()) {
    if (whenExhausted.keyForEver) return true;
    CountExhaustedWait("KeyPressed");
    return false;
  }
  return queue_.front().at <= clock_.NowNs();
}

Key ScriptedKeyboard::ReadKey() {
  if (beforeWait) beforeWait();
  readBegan_ = clock_.NowNs();
  if (queue_.empty()) {
    if (whenExhausted.keyForEver) return whenExhausted.key;
    throw std::runtime_error("ScriptedKeyboard: ReadKey with no key left in the script");
  }
  const Entry e = queue_.front();
  queue_.pop_front();
  clock_.AdvanceTo(e.at);
  lastArrival_ = e.at;
  return e.key;
}

bool ScriptedKeyboard::WaitKey(int64_t deadlineNs) {
  if (beforeWait) beforeWait();
  if (!queue_.empty() && queue_.front().at <= std::max(deadlineNs, clock_.NowNs())) {
    clock_.AdvanceTo(queue_.front().at);
    return true;
  }
  if (queue_.empty()) {
    if (whenExhausted.keyForEver) return true;
    CountExhaustedWait("WaitKey");
  }
  clock_.AdvanceTo(std::min(deadlineNs, ForeverFrom(clock_.NowNs())));
  return false;
}

bool ScriptedKeyboard::TakeWaiting(Key key) {
  const int64_t now = clock_.NowNs();
  for (auto it = queue_.begin(); it != queue_.end() && it->at <= now; ++it) {
    if (it->key == key) {
      queue_.erase(it);
      return true;
    }
  }
  return queue_.empty() && whenExhausted.keyForEver && whenExhausted.key == key;
}

bool ScriptedKeyboard::WaitNewKey(int64_t deadlineNs) {
  if (beforeWait) beforeWait();
  const int64_t now = clock_.NowNs();
  const auto next = std::upper_bound(queue_.begin(), queue_.end(), now,
                                     [](int64_t t, const Entry& e) { return t < e.at; });
  if (next != queue_.end() && next->at <= deadlineNs) {
    clock_.AdvanceTo(next->at);
    return true;
  }
  if (queue_.empty() && !whenExhausted.keyForEver) CountExhaustedWait("WaitNewKey");
  clock_.AdvanceTo(std::min(deadlineNs, ForeverFrom(now)));
  return false;
}

void ScriptedKeyboard::DiscardNewArrivals() {
  const int64_t now = clock_.NowNs();
  const int64_t keepUpTo = std::max(readBegan_, lastArrival_);
  // The queue is in arrival order, so what goes is one run of it: found by
  // halving, not by a walk over every key still to come at every key read.
  auto byTime = [](int64_t t, const Entry& e) { return t < e.at; };
  const auto from = std::upper_bound(queue_.begin(), queue_.end(), keepUpTo, byTime);
  const auto to = std::upper_bound(from, queue_.end(), now, byTime);
  queue_.erase(from, to);
}

void ScriptedKeyboard::DiscardAll() {
  const int64_t now = clock_.NowNs();
  std::erase_if(queue_, [&](const Entry& e) { return e.at <= now; });
}

}  // namespace talvor

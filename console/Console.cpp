#include "console/Console.h"

#include <chrono>
#include <limits>
#include <thread>

namespace talvor {
namespace {

constexpr int64_t kForever = std::numeric_limits<int64_t>::max();

}  // namespace

void Console::WriteColored(std::string_view text, uint8_t color) {
  if (!colorEnabled) {
    Write(text);
    return;
  }
  screen.TextColor(color);
  Write(text);
  screen.TextColor(scheme[Element::NormText]);
}

void Console::WriteLnColored(std::string_view text, uint8_t color) {
  if (!colorEnabled) {
    WriteLn(text);
    return;
  }
  screen.TextColor(color);
  WriteLn(text);
  screen.TextColor(scheme[Element::NormText]);
}

void Console::SetForeground(Element e) {
  if (colorEnabled) screen.TextColor(scheme[e]);
}

void Console::RestoreNormText() {
  if (colorEnabled) screen.TextColor(scheme[Element::NormText]);
}

void Console::ShowWarning(std::string_view text) {
  const std::string shown = " Warning: " + std::string(text) + " !";
  if (colorEnabled) {
    WriteLnColored(shown, scheme[Element::Warn]);
  } else {
    screen.HighVideo();
    WriteLn(shown);
    screen.LowVideo();
  }
  if (soundEnabled) WarningSound(2);
}

bool Console::PauseForKey() {
  Write(Msg(Message::PressAnyKey));
  PollResult key;
  while ((key = PollKey()) == PollResult::KeyNone) keys.WaitKey(kForever);
  screen.GotoXY(1, screen.WhereY());
  screen.ClrEol();
  return key == PollResult::KeyAbort;
}

void Console::FollowReactions(std::size_t since) {
  if (since >= told_.size()) return;
  // Taken out first: following may run lines of its own, which tell theirs.
  const std::vector<Reaction> told(told_.begin() + static_cast<std::ptrdiff_t>(since), told_.end());
  told_.resize(since);
  if (panel)
    for (Reaction r : told) panel->Follow(r);
}

void Console::PauseAndRedraw() {
  if (!PanelShown()) return;
  WriteLn();
  WriteLn(Msg(Message::PressAnyKey));
  while (PollKey() == PollResult::KeyNone) keys.WaitKey(kForever);
  panel->Redraw();
}

bool Console::Confirm(std::string_view text) {
  WriteLn(" " + std::string(text) + Msg(Message::AreYouSure));
  const Key key = WaitForKey();
  return !key.Extended() && UpperChar(key.ch) == 'Y';
}

PollResult Console::PollKey() {
  if (services) services->ServeWaiting();
  if (!keys.KeyPressed()) return PollResult::KeyNone;
  const Key key = keys.ReadKey();
  if (key.Extended()) return key.scan == keys::kDel ? PollResult::KeyDelete : PollResult::KeyOther;
  if (key.ch != keys::kCtrlC) return PollResult::KeyOther;
  ++abortKeysPolled;
  return PollResult::KeyAbort;
}

bool Console::TakeAbortKey() {
  if (services) services->ServeWaiting();
  if (!keys.TakeWaiting(Key::Char(keys::kCtrlC))) return false;
  ++abortKeysPolled;
  return true;
}

Key Console::WaitForKey() { return keys.ReadKey(); }

void Console::SleepMs(uint32_t ms) {
  if (ms == 0) return;
  SleepUntil(clock.NowNs() + static_cast<int64_t>(ms) * 1'000'000);
}

void Console::SleepUntil(int64_t deadlineNs) {
  if (services) {
    services->SleepUntil(deadlineNs);
    return;
  }
  SleepPlainly(clock, deadlineNs);
}

void SleepPlainly(Clock& clock, int64_t deadlineNs) {
  const int64_t left = deadlineNs - clock.NowNs();
  if (left > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(left));
}

void Console::FileFailed(int error, const std::string& diskName) {
  if (services) services->FileFailed(error, diskName);
}

void Console::WarningSound(int count) {
  // One bell for each round of the two-tone alarm.
  for (int i = 0; i < count; ++i) screen.RingBell();
}

void Console::UseWholeScreen() {
  screen.Window(1, 1, TextScreen::kColumns, screen.Rows());
  screen.ClrScr();
}

}  // namespace talvor

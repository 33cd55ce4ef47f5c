#pragma once
// The keyboard the console reads: nothing until start-up has taken the terminal.
#include <cstdint>
#include <functional>

#include "screen/Terminal.h"

namespace talvor {

class SwitchableKeyboard final : public Keyboard {
 public:
  // Until a keyboard is attached no key can come, so a wait for one sleeps to
  // its deadline here rather than coming back at once to a caller that loops.
  std::function<void(int64_t deadlineNs)> sleepUntil;

  void Attach(Keyboard* target) { target_ = target; }
  bool KeyPressed() override { return target_ && target_->KeyPressed(); }
  Key ReadKey() override { return target_ ? target_->ReadKey() : Key::Char(keys::kEsc); }
  bool WaitKey(int64_t deadlineNs) override {
    if (target_) return target_->WaitKey(deadlineNs);
    if (sleepUntil) sleepUntil(deadlineNs);
    return false;
  }
  bool WaitKeyOrResize(int64_t deadlineNs) override {
    if (target_) return target_->WaitKeyOrResize(deadlineNs);
    return WaitKey(deadlineNs);
  }
  bool TakeWaiting(Key key) override { return target_ && target_->TakeWaiting(key); }
  bool WaitNewKey(int64_t deadlineNs) override {
    if (target_) return target_->WaitNewKey(deadlineNs);
    return WaitKey(deadlineNs);
  }
  void DiscardNewArrivals() override {
    if (target_) target_->DiscardNewArrivals();
  }
  void DiscardAll() override {
    if (target_) target_->DiscardAll();
  }

 private:
  Keyboard* target_ = nullptr;
};

}  // namespace talvor

#pragma once
// The keyboard the console reads: nothing until start-up has taken the terminal.
#include "screen/Terminal.h"

namespace talvor {

class SwitchableKeyboard final : public Keyboard {
 public:
  void Attach(Keyboard* target) { target_ = target; }
  bool KeyPressed() override { return target_ && target_->KeyPressed(); }
  Key ReadKey() override { return target_ ? target_->ReadKey() : Key::Char(keys::kEsc); }
  bool WaitKey(int64_t deadlineNs) override { return target_ && target_->WaitKey(deadlineNs); }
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

#pragma once
// The console's services as a test sets them, one at a time: every service a
// test leaves empty goes to `below` when there is one (a Context under test),
// else does what a console on its own does.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/Clock.h"
#include "console/Console.h"
#include "console/ConsoleServices.h"

namespace talvor {

class TestServices final : public ConsoleServices {
 public:
  explicit TestServices(Clock& clock, ConsoleServices* below = nullptr) : clock_(clock), below_(below) {}

  std::function<void(int64_t deadlineNs)> sleepUntil;
  std::function<void(int code)> exitProgram;
  // Empty: the program ends through exitProgram with the errno.
  std::function<void(int error, const std::string& diskName)> fileFailed;
  std::function<int()> terminalRows;
  LendableDisplay* terminal = nullptr;
  std::function<void()> serveWaiting;
  std::function<void()> repaint;
  std::function<void()> beforePrompt;
  std::function<void(std::string_view line)> dispatch;
  std::function<bool(std::string& name)> pickFile;
  std::function<void(uint8_t scan)> tuningKey;
  std::function<void()> sendVoice;

  void SleepUntil(int64_t deadlineNs) override {
    if (sleepUntil) {
      sleepUntil(deadlineNs);
    } else if (below_) {
      below_->SleepUntil(deadlineNs);
    } else {
      SleepPlainly(clock_, deadlineNs);
    }
  }
  void ExitProgram(int code) override {
    if (exitProgram) {
      exitProgram(code);
    } else if (below_) {
      below_->ExitProgram(code);
    }
  }
  void FileFailed(int error, const std::string& diskName) override {
    if (fileFailed) {
      fileFailed(error, diskName);
    } else {
      ExitProgram(error);
    }
  }
  int TerminalRows() override {
    if (terminalRows) return terminalRows();
    return below_ ? below_->TerminalRows() : 0;
  }
  LendableDisplay* Terminal() override {
    if (terminal) return terminal;
    return below_ ? below_->Terminal() : nullptr;
  }
  void ServeWaiting() override {
    if (serveWaiting) {
      serveWaiting();
    } else if (below_) {
      below_->ServeWaiting();
    }
  }
  void Repaint() override {
    if (repaint) {
      repaint();
    } else if (below_) {
      below_->Repaint();
    }
  }
  void BeforePrompt() override {
    if (beforePrompt) {
      beforePrompt();
    } else if (below_) {
      below_->BeforePrompt();
    }
  }
  bool Dispatch(std::string_view line) override {
    if (dispatch) {
      dispatch(line);
      return true;
    }
    return below_ && below_->Dispatch(line);
  }
  std::optional<bool> PickFile(std::string& name) override {
    if (pickFile) return pickFile(name);
    return below_ ? below_->PickFile(name) : std::nullopt;
  }
  bool TuningKey(uint8_t scan) override {
    if (tuningKey) {
      tuningKey(scan);
      return true;
    }
    return below_ && below_->TuningKey(scan);
  }
  void SendVoice() override {
    if (sendVoice) {
      sendVoice();
    } else if (below_) {
      below_->SendVoice();
    }
  }

 private:
  Clock& clock_;
  ConsoleServices* below_;
};

}  // namespace talvor

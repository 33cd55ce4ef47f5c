#include "link/Exchange.h"

namespace talvor {
namespace {

// A command is a text of at most 255 characters; a longer one is cut, as every
// text of the program is.
constexpr std::size_t kMaxCommand = 255;

}  // namespace

void Exchange::CheckVanished(Failure during) {
  if (!port_->Vanished()) return;
  // Set first: onVanished normally ends the program, and if it returns (or throws)
  // the exchange has failed all the same.
  linkFailed_ = true;
  failure_ = during;
  if (onVanished) onVanished();
}

bool Exchange::Gone(Failure during) {
  CheckVanished(during);
  return port_->Vanished();
}

void Exchange::SendCommand(std::string_view text) {
  if (text.size() > kMaxCommand) text = text.substr(0, kMaxCommand);
  port_->FlushRx();
  linkFailed_ = false;
  sendTimer_.StartTimer();
  if (Gone(Failure::Send)) return;

  const int64_t deadline = sendTimer_.DeadlineForTicks(kSendTimeoutTicks);
  while (port_->TxFree() < text.size() + 1 && sendTimer_.Elapsed() < kSendTimeoutTicks) {
    port_->WaitIo(deadline);
    if (Gone(Failure::Send)) return;
  }
  if (sendTimer_.Elapsed() < kSendTimeoutTicks) {
    port_->WriteBlock(text);
    port_->WriteBlock(";");
    while (port_->TxPending() > 0 && sendTimer_.Elapsed() < kSendTimeoutTicks) {
      if (Gone(Failure::Send)) return;
      port_->WaitIo(deadline);
      if (Gone(Failure::Send)) return;
    }
  }
  if (sendTimer_.Elapsed() >= kSendTimeoutTicks) {
    linkFailed_ = true;
    failure_ = Failure::Send;
    return;
  }
  Pause();
}

void Exchange::Pause() {
  if (delayMs_ == 0) return;
  Clock& clock = sendTimer_.clock();
  const int64_t until = clock.NowNs() + int64_t{delayMs_} * 1'000'000;
  if (sleepUntil) {
    sleepUntil(until);
    return;
  }
  while (clock.NowNs() < until) {
    port_->WaitIo(until);
    if (Gone(Failure::Send)) return;
  }
}

bool Exchange::ReceiveAnswer(std::string& answer) {
  linkFailed_ = false;
  std::string collected;
  receiveTimer_.StartTimer();
  // Elapsed() passes kReceiveTimeoutTicks at the start of the next tick.
  const int64_t deadline = receiveTimer_.DeadlineForTicks(kReceiveTimeoutTicks + 1);
  for (;;) {
    while (port_->RxCount() > 0) {
      const char c = static_cast<char>(port_->ReadByte());
      if (collected.size() < kMaxAnswer) collected.push_back(c);
      if (!collected.empty() && collected.back() == ';') {
        collected.pop_back();
        answer = std::move(collected);
        return true;
      }
      if (receiveTimer_.Elapsed() > kReceiveTimeoutTicks) break;
    }
    if (receiveTimer_.Elapsed() > kReceiveTimeoutTicks) break;
    if (Gone(Failure::Receive)) return false;
    port_->WaitIo(deadline);
    if (Gone(Failure::Receive)) return false;
  }
  linkFailed_ = true;
  failure_ = Failure::Receive;
  return false;
}

bool Exchange::Query(std::string_view text, std::string& answer) {
  SendCommand(text);
  // The transceiver never saw the command: waiting for its answer would only
  // add another time-out.
  if (linkFailed_) return false;
  return ReceiveAnswer(answer);
}

}  // namespace talvor

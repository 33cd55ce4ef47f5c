#include "link/Exchange.h"

#include <utility>

namespace talvor {
namespace {

// A command is a text of at most 255 characters; a longer one is cut, as every
// text of the program is.
constexpr std::size_t kMaxCommand = 255;

// The trace's words for the link's failures.
constexpr std::string_view kDeviceGone = "the device has gone away";
constexpr std::string_view kNotSent = "time-out: not sent: ";
constexpr std::string_view kNotDrained = "time-out: the command has not gone out";
constexpr std::string_view kNoAnswer = "time-out: no answer";
constexpr std::string_view kPartAnswer = "time-out: no \";\" after ";

}  // namespace

std::string_view AnswerLetters(std::string_view command) {
  std::size_t n = 0;
  while (n < 2 && n < command.size() && command[n] >= 'A' && command[n] <= 'Z') ++n;
  return command.substr(0, n);
}

std::size_t Exchange::AnswerStart(std::string_view piece, std::string_view letters) {
  if (!letters.empty())
    if (const std::size_t at = piece.find(letters); at != std::string_view::npos) return at;
  if (piece.ends_with(kRigError)) return piece.size() - kRigError.size();
  // Without letters to know it by, whatever came is the answer.
  return letters.empty() ? 0 : std::string_view::npos;
}

void Exchange::CheckVanished(Failure during) {
  if (!port_->Vanished()) return;
  // Set first: onVanished normally ends the program, and if it returns (or throws)
  // the exchange has failed all the same.
  linkFailed_ = true;
  failure_ = during;
  TraceFailure(kDeviceGone);
  if (onVanished) onVanished();
}

void Exchange::DiscardReceived() {
  if (trace_ && trace_->Running()) {
    // Read rather than dropped, to be shown; FlushRx then takes whatever came
    // in the meantime.
    std::string stray;
    for (std::size_t n = port_->RxCount(); n > 0 && stray.size() < kRingSize; n = port_->RxCount())
      while (n-- > 0) stray.push_back(static_cast<char>(port_->ReadByte()));
    if (!stray.empty()) trace_->Discarded(stray);
  }
  port_->FlushRx();
}

void Exchange::TraceFailure(std::string_view what) {
  if (!trace_) return;
  trace_->Failure(what);
  trace_->Flush();
}

void Exchange::EndOfExchange() {
  if (trace_) trace_->Flush();
}

bool Exchange::Gone(Failure during) {
  CheckVanished(during);
  return port_->Vanished();
}

void Exchange::SendCommand(std::string_view text) {
  // Taken here, so that a command sent from inside this one's waits (the exit
  // chain's "RX") is an exchange of its own.
  const bool partOfQuery = std::exchange(querying_, false);
  if (text.size() > kMaxCommand) text = text.substr(0, kMaxCommand);
  DiscardReceived();
  linkFailed_ = false;
  sendTimer_.StartTimer();
  if (Gone(Failure::Send)) return;

  const int64_t deadline = sendTimer_.DeadlineForTicks(kSendTimeoutTicks);
  while (port_->TxFree() < text.size() + 1 && sendTimer_.Elapsed() < kSendTimeoutTicks) {
    port_->WaitIo(deadline);
    if (Gone(Failure::Send)) return;
  }
  bool written = false;
  if (sendTimer_.Elapsed() < kSendTimeoutTicks) {
    // One write: the rig gets the whole command at once, and the line is
    // asked once, not twice.
    const std::string command = std::string(text) + ";";
    if (trace_) trace_->Command(command);
    port_->WriteBlock(command);
    written = true;
    // Taken first: an exchange made from inside it is one of its own.
    if (const std::function<void()>* meanwhile = std::exchange(meanwhile_, nullptr)) (*meanwhile)();
    while (port_->TxPending() > 0 && sendTimer_.Elapsed() < kSendTimeoutTicks) {
      if (Gone(Failure::Send)) return;
      port_->WaitIo(deadline);
      if (Gone(Failure::Send)) return;
    }
  }
  if (sendTimer_.Elapsed() >= kSendTimeoutTicks) {
    linkFailed_ = true;
    failure_ = Failure::Send;
    if (written)
      TraceFailure(kNotDrained);
    else
      TraceFailure(std::string(kNotSent) + std::string(text) + ";");
    return;
  }
  // Written before the pause, which then covers the write's time.
  if (!partOfQuery) EndOfExchange();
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

bool Exchange::ReceiveAnswer(std::string& answer, std::string_view letters) {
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
        const std::size_t start =
            AnswerStart(std::string_view(collected).substr(0, collected.size() - 1), letters);
        if (start == std::string::npos) {
          if (trace_) trace_->Discarded(collected);
          collected.clear();
          continue;
        }
        if (start > 0) {
          if (trace_) trace_->Discarded(std::string_view(collected).substr(0, start));
          collected.erase(0, start);
        }
        if (trace_) {
          trace_->Answer(collected);
          EndOfExchange();
        }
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
  TraceFailure(collected.empty() ? std::string(kNoAnswer) : std::string(kPartAnswer) + collected);
  return false;
}

bool Exchange::Query(std::string_view text, std::string& answer,
                     const std::function<void()>& meanwhile) {
  // Never left behind, also when the send ends by an exception (a vanished
  // device in the tests): the next send must not run a function that is gone.
  struct Clear {
    const std::function<void()>*& slot;
    ~Clear() { slot = nullptr; }
  } clear{meanwhile_};
  meanwhile_ = &meanwhile;
  querying_ = true;
  SendCommand(text);
  querying_ = false;
  // A send that never wrote the command did not run it.
  if (std::exchange(meanwhile_, nullptr)) meanwhile();
  if (linkFailed_) return false;
  return ReceiveAnswer(answer, AnswerLetters(text));
}

bool Exchange::Ask(std::string_view text, std::string& answer, std::size_t length) {
  querying_ = true;
  SendCommand(text);
  querying_ = false;
  // The transceiver never saw the command: waiting for its answer would only
  // add another time-out.
  if (linkFailed_) return false;
  if (length > 0) port_->ExpectAnswer(length);
  return ReceiveAnswer(answer, AnswerLetters(text));
}

bool Exchange::Query(std::string_view text, std::string& answer) { return Ask(text, answer, 0); }

bool Exchange::QueryFixed(std::string_view text, std::string& answer, std::size_t length) {
  return Ask(text, answer, length);
}

}  // namespace talvor

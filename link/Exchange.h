#pragma once
// One protocol command out, one answer back, with the fixed tick time-outs.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/Clock.h"
#include "link/CatTrace.h"
#include "link/SerialPort.h"

namespace talvor {

inline constexpr int32_t kSendTimeoutTicks = 36;
inline constexpr int32_t kReceiveTimeoutTicks = 36;  // fails once more than 36 have passed
inline constexpr std::size_t kMaxAnswer = 255;

// The letters an answer to `command` begins with: the command's own, two at
// most ("MR" for "MR0 05"). None for a command that does not begin with a
// letter (the connection test's bare ";"): any answer is its answer.
std::string_view AnswerLetters(std::string_view command);

// The rig's answer to a command it does not take.
inline constexpr std::string_view kRigError = "?";

class Exchange {
 public:
  Exchange(SerialPort& port, Clock& clock) : port_(&port), sendTimer_(clock), receiveTimer_(clock) {}

  // Sends text + ";". Sets LinkFailed() on a time-out; pauses Delay ms after a success.
  void SendCommand(std::string_view text);
  // Collects bytes up to a ";". On success stores the text without ";" in
  // `answer`; on time-out leaves `answer` alone and sets LinkFailed().
  //
  // With `letters` the answer is recognised by them, not taken as whatever
  // came: what stands in front of them (noise on the line, the tail of an
  // earlier answer) is thrown away and traced as discarded, and so is a whole
  // piece up to a ";" without them (a stray answer), within the same time-out.
  // The rig's own error, a piece ending in "?", is an answer all the same,
  // without what stands in front of it. Without `letters` any piece is the
  // answer.
  bool ReceiveAnswer(std::string& answer, std::string_view letters = {});
  // SendCommand followed by ReceiveAnswer, the answer recognised by the
  // command's letters (AnswerLetters); true when an answer came.
  bool Query(std::string_view text, std::string& answer);
  // The same, with `meanwhile` run once while the command and its answer are
  // on the wire (after the send, or after a send that failed): what a run of
  // exchanges has to do with the answer before (a file line, the screen) then
  // no longer stands between that answer and the next command. It must not
  // wait, nor make exchanges of its own.
  bool Query(std::string_view text, std::string& answer, const std::function<void()>& meanwhile);
  // Query for a command whose well-formed answer has a fixed length, `length`
  // bytes with its ";" (IF, FA, FB): the port may sleep through the answer's
  // wire time instead of waking for every byte (SerialPort::ExpectAnswer).
  bool QueryFixed(std::string_view text, std::string& answer, std::size_t length);

  bool LinkFailed() const { return linkFailed_; }
  // Which half of the last exchange failed, while LinkFailed() holds: Send when
  // the command did not get out within the send time-out (held off by CTS) or
  // the device went away while sending; Receive when it went out and no answer
  // came, or the device went away while waiting for one.
  enum class Failure : uint8_t { None, Send, Receive };
  Failure LastFailure() const { return linkFailed_ ? failure_ : Failure::None; }
  void SetDelay(uint16_t ms) { delayMs_ = ms; }
  uint16_t Delay() const { return delayMs_; }

  // Called when the device has vanished; must end the program (exit code 1111).
  std::function<void()> onVanished;
  // Sleeps until a clock time (used for Delay); defaults to the port's WaitIo.
  std::function<void(int64_t deadlineNs)> sleepUntil;

  SerialPort& port() { return *port_; }
  void SetPort(SerialPort& port) { port_ = &port; }

  // Where every exchange is recorded (TALVOR_TRACE); none by default. Others
  // with something to say about the line write their lines into it too.
  void SetTrace(CatTrace* trace) { trace_ = trace; }
  CatTrace* trace() const { return trace_; }

 private:
  // Query and QueryFixed: `length` 0 when the answer's length is not fixed.
  bool Ask(std::string_view text, std::string& answer, std::size_t length);
  // Where the answer in `piece` (the bytes before a ";") begins, or npos when
  // it holds none.
  static std::size_t AnswerStart(std::string_view piece, std::string_view letters);
  void CheckVanished(Failure during);
  // CheckVanished, then whether the exchange has to stop.
  bool Gone(Failure during);
  // The pause of Delay ms after a successful send.
  void Pause();
  // FlushRx, with what it throws away written to the trace first.
  void DiscardReceived();
  // A failure line, and the trace handed to its file: nothing follows it in
  // this exchange.
  void TraceFailure(std::string_view what);
  // The end of an exchange: the trace's lines go to its file.
  void EndOfExchange();
  SerialPort* port_;
  CatTrace* trace_ = nullptr;
  // Inside Query the send's lines wait for the answer's: one write an exchange.
  bool querying_ = false;
  // The work of a Query that runs once its command has been handed to the line.
  const std::function<void()>* meanwhile_ = nullptr;
  TickTimer sendTimer_;
  TickTimer receiveTimer_;
  bool linkFailed_ = false;
  Failure failure_ = Failure::None;
  uint16_t delayMs_ = 0;
};

}  // namespace talvor

#pragma once
// The simulated transceiver behind the port interface, in process and without a
// pseudo-terminal: what the program writes goes straight into the rig core, and
// its answers come back through the receive ring. For scenario tests.
//
// Time: on a FakeClock the answers arrive at clock times and WaitIo moves the
// clock to the next arrival or the deadline, so time-outs cost nothing; without
// one the port runs on CLOCK_MONOTONIC and WaitIo really sleeps.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "base/Clock.h"
#include "link/SerialPort.h"
#include "sim/RigCore.h"
#include "sim/WireTime.h"

namespace talvor {

class SimPort final : public SerialPort {
 public:
  explicit SimPort(FakeClock* clock = nullptr) : SimPort(sim::DefaultModel(), clock) {}
  explicit SimPort(const sim::RigModel& model, FakeClock* clock = nullptr)
      : core_(model), clock_(clock) {}

  // The rig: preset its state(), read its Log() of received commands.
  sim::RigCore& core() { return core_; }

  // Each answer starts this long after its command.
  void SetAnswerDelay(int64_t ns) { answerDelayNs_ = ns; }
  // Answers arrive in pieces with pauses.
  void SetDribble(bool on) { dribble_ = on; }
  void SetSilent(bool on) { core_.SetSilent(on); }
  void SetMuteAfter(int64_t commands) { core_.SetMuteAfter(commands); }
  // Bytes the rig sends by itself (a report, noise), arriving `afterNs` from now.
  void Deliver(std::string_view bytes, int64_t afterNs = 0);
  // Stray bytes in front of every answer, made for each answer in turn; none
  // when unset. On a line at its wire pace the noise behind an answer reaches
  // the port only after the next command has gone out, and so stands in front
  // of that command's answer (rigsim --pace --noise): this is that line.
  std::function<std::string()> noise;
  // A front-panel change: the rig reports it when automatic information is on.
  void PanelChanged() { Deliver(core_.PanelChanged()); }
  // The device goes away: Vanished() from now on and nothing arrives any more.
  void Vanish() {
    vanished_ = true;
    inFlight_.clear();
  }

  // SerialPort
  std::size_t RxCount() override;
  uint8_t ReadByte() override;
  void FlushRx() override;
  std::size_t TxPending() override { return 0; }
  std::size_t TxFree() override { return kRingSize; }
  void WriteBlock(std::string_view bytes) override;
  void WaitIo(int64_t deadlineNs) override;
  bool Vanished() const override { return vanished_; }
  // Answers still on their way are dropped and nothing reaches the rig after it.
  void Release() override;
  bool released() const { return released_; }

 private:
  struct Arrival {
    int64_t atNs;
    std::string bytes;
  };

  int64_t Now() const;
  // Moves what has arrived by now into the receive ring.
  void Settle();
  void Send(std::string_view bytes, int64_t atNs);

  sim::RigCore core_;
  FakeClock* clock_;
  int64_t answerDelayNs_ = 0;
  bool dribble_ = false;
  bool vanished_ = false;
  bool released_ = false;
  std::deque<Arrival> inFlight_;  // in order of arrival
  std::deque<uint8_t> rx_;
};

}  // namespace talvor

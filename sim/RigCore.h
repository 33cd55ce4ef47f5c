#pragma once
// The transceiver itself, without any line: bytes in, answer bytes out, and the
// state a real rig of the family keeps behind its front panel.
//
// Commands are two upper-case letters and parameters, closed by ";". A setting
// gets no answer; a query gets one closed by ";"; an empty, unknown or malformed
// command gets "?;". Positions below count from 1 and exclude the ";".
//
//   ID             -> "ID" + 3 digits of the model ("ID004")
//   IF             -> 37 characters:
//                       1-2   "IF"
//                       3-13  current frequency, Hz, 11 digits
//                       14-18 five blanks
//                       19    sign of the RIT/XIT offset, "+" or "-"
//                       20-23 offset in Hz, 4 digits (the last is always "0")
//                       24    "1" RIT on        25 "1" XIT on
//                       26    bank digit ("0" on rigs without banks)
//                       27-28 memory channel within the bank
//                       29    "1" transmitting  30 mode digit
//                       31    function: "0" VFO A, "1" VFO B, "2" memory
//                       32    "1" scanning      33 "1" split
//                       34-37 four blanks
//   FA, FB         -> "FA"/"FB" + 11 digits.  FA/FB + 11 digits (the two GHz
//                     digits may be blanks) loads that VFO.
//   FN d           d 0 VFO A, 1 VFO B, 2 memory (not on the FR/FT rigs)
//   FR d, FT d     on the TS-950S and TS-850S only: FR selects the function for
//                  receive and transmit, FT after it the transmit side (split)
//   MD d           mode 1 LSB, 2 USB, 3 CW, 4 FM, 5 AM, 6 FSK, 7 CWN (as far as
//                  the model goes)
//   MC bcc         selects memory channel (bank digit, two digits); the function
//                  stays as it is
//   MR d bcc       -> 23 characters: "MR", d, bank digit and channel (3),
//                     frequency (11), mode digit (1), five further digits (5);
//                     d 0 receive data, 1 transmit data. An empty channel has
//                     frequency 0, mode "0" and "00000".
//   MW d bcc + frequency(11) + mode(1) + 5 characters (digits or blanks):
//                  stores; frequency 0 clears (MW0 clears both halves). MW1 only
//                  on the channels that keep transmit data.
//   LK             -> "LK0" or "LK1".  LK0, LK1 unlock, lock (the panel only:
//                     the computer interface keeps working)
//   SC0/1, SP0/1, RT0/1, XT0/1   scan, split, RIT, XIT
//   RC, RU, RD     offset to 0, up, down by 10 Hz, held within -9990..+9990
//   UP, DN         VFO: one step of the model; memory: next or previous channel
//   TX, RX         transmit, receive
//   AI0, AI1       automatic information; with AI1 a front-panel change is
//                  reported with an IF answer
//   VR             voice announcement: taken, no answer
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/RigModel.h"

namespace talvor::sim {

inline constexpr std::string_view kReject = "?;";
// The later MR layout's fields between mode and name (lockout, tones, DCS,
// reverse, shift, offset, step, group): 23 characters.
inline constexpr std::size_t kLaterFields = 23;
inline constexpr int kMaxOffsetHz = 9990;
inline constexpr int kOffsetStepHz = 10;

enum Function : int { kVfoA = 0, kVfoB = 1, kMemory = 2 };

struct ChannelData {
  int64_t hz = 0;  // 0: nothing stored
  char mode = '0';
  std::string extra = "00000";
  bool Empty() const { return hz == 0; }
};

struct MemoryChannel {
  std::string name;  // the later rigs keep one for the channel
  ChannelData rx;
  ChannelData tx;  // only on the channels that keep transmit data
};

struct RigState {
  int64_t vfoHz[2] = {0, 0};
  char vfoMode[2] = {'2', '2'};
  int rxFunction = kVfoA;
  int txFunction = kVfoA;  // differs from rxFunction only on the FR/FT rigs
  int channel = 0;         // memory channel index
  ChannelData memoryWork;  // what memory mode plays: the channel, retuned by MD
  bool rit = false;
  bool xit = false;
  int offsetHz = 0;
  bool locked = false;
  bool scanning = false;
  bool split = false;
  bool transmitting = false;
  bool autoInfo = false;
  bool splitSetup = false;  // TS-890S: SP1 seen, the SP0 that turns split on awaited
  std::vector<MemoryChannel> memories;
};

class RigCore {
 public:
  explicit RigCore(const RigModel& model = DefaultModel());

  const RigModel& model() const { return *model_; }
  RigState& state() { return state_; }
  const RigState& state() const { return state_; }
  // Back to the state the rig has when switched on: power-on VFOs, memories empty.
  void PowerOn();

  // Bytes from the line; returns what the rig sends back for the commands they
  // complete. Bytes of an unfinished command wait for the next call.
  std::string Feed(std::string_view bytes);
  // One command without its ";": the answer with its ";", or empty.
  std::string Execute(std::string_view command);

  // Every command received, without ";", in order (also the ignored ones).
  const std::vector<std::string>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  int64_t CommandCount() const { return commandCount_; }
  // Called with each command as it is received, before it acts.
  void SetCommandObserver(std::function<void(std::string_view)> observer) {
    observer_ = std::move(observer);
  }

  // Silent: hears and obeys, but never answers. Mute after n: the first n
  // commands are served, then the rig is as if switched off. -1: never.
  void SetSilent(bool silent) { silent_ = silent; }
  void SetMuteAfter(int64_t n) { muteAfter_ = n; }

  // A change made at the front panel (tests change state() first): with AI1 the
  // rig reports it with its IF answer, which this returns; otherwise nothing.
  std::string PanelChanged() const;

  // Answer texts without ";", for tests and the automatic report.
  std::string StatusText() const;
  std::string MemoryText(int digit, int index) const;

  int64_t CurrentHz() const;  // what the display shows (the transmit frequency while transmitting)
  char CurrentMode() const;
  int64_t TransmitHz() const;
  // Selects the memory channel and, in memory mode, what memory mode plays.
  void SelectChannel(int index);
  void SetFunction(int function);
  void StoreMemory(int index, const ChannelData& rx);
  void NameMemory(int index, std::string name) { state_.memories.at(static_cast<std::size_t>(index)).name = std::move(name); }
  void StoreMemoryTx(int index, const ChannelData& tx);

 private:
  std::string Dispatch(std::string_view command);

  const RigModel* model_;
  RigState state_;
  std::string pending_;
  std::vector<std::string> log_;
  int64_t commandCount_ = 0;
  std::function<void(std::string_view)> observer_;
  bool silent_ = false;
  int64_t muteAfter_ = -1;
};

}  // namespace talvor::sim

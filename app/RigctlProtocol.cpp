#include "app/RigctlProtocol.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "base/Text.h"
#include "rig/Frequency.h"
#include "rig/Modes.h"
#include "rig/Status.h"
#include "rig/StatusView.h"

namespace talvor {
namespace {

// hamlib's error numbers as the protocol writes them.
constexpr int kOk = 0;
constexpr int kBadArgument = -1;   // RIG_EINVAL
constexpr int kTimedOut = -5;      // RIG_ETIMEOUT
constexpr int kRefused = -9;       // RIG_ERJCTED
constexpr int kNotAvailable = -11; // RIG_ENAVAIL

std::string Report(int code) { return "RPRT " + std::to_string(code) + "\n"; }

// A get younger than this is answered from the IF answer it made.
constexpr int64_t kFreshNs = 500'000'000;

// The VFO names hamlib writes. Only some of them mean something here; the
// others are known, so that a request naming one is read as naming a VFO.
constexpr std::string_view kVfoNames[] = {"VFOA", "VFOB", "VFOC", "currVFO", "VFO",  "MEM",
                                          "Main", "Sub",  "TX",   "RX",      "MainA", "MainB",
                                          "MainC", "SubA", "SubB", "SubC",    "None", "OTHER"};

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

bool IsVfoName(std::string_view word) {
  for (std::string_view name : kVfoNames)
    if (SameWord(word, name)) return true;
  return false;
}

// The names that stand for the VFO in use.
bool MeansVfoInUse(std::string_view word) {
  return word.empty() || SameWord(word, "currVFO") || SameWord(word, "VFO") ||
         SameWord(word, "Main") || SameWord(word, "RX");
}

std::string_view VfoName(char function) {
  switch (function) {
    case 'A': return "VFOA";
    case 'B': return "VFOB";
    case 'M': return "MEM";
    default: return {};
  }
}

char OtherVfo(char function) { return function == 'A' ? 'B' : 'A'; }

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

struct ModeRow {
  std::string_view name;
  char digit;
  int widthHz;
};
// What each mode digit reads as, with the passband a client expects of it.
constexpr ModeRow kModesRead[] = {{"LSB", '1', 2400}, {"USB", '2', 2400}, {"CW", '3', 500},
                                  {"FM", '4', 12000}, {"AM", '5', 6000},  {"RTTY", '6', 500},
                                  {"CW", '7', 500}};
// The modes a client may set; the packet modes are the voice modes they ride on.
constexpr ModeRow kModesSet[] = {{"LSB", '1', 0},    {"USB", '2', 0},    {"CW", '3', 0},
                                 {"FM", '4', 0},     {"AM", '5', 0},     {"RTTY", '6', 0},
                                 {"PKTLSB", '1', 0}, {"PKTUSB", '2', 0}, {"PKTFM", '4', 0}};

std::string HzDigits(int64_t hz) {
  std::string digits = std::to_string(hz);
  if (digits.size() < 11) digits.insert(0, 11 - digits.size(), '0');
  return digits;
}

bool ReadsAsInteger(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::optional<int64_t> ParseRigctlFrequency(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  if (value < 0 || value > 1e12) return std::nullopt;
  return static_cast<int64_t>(std::llround(value));
}

std::optional<RigctlProtocol::IfView> RigctlProtocol::Status() {
  if (rig_.transferLocked) {
    // The memory transfer owns the line; the last status stands in.
    const RigStatus& s = rig_.status;
    return IfView{s.frequency, s.mode, s.vfoFunction, s.split, s.transmitting};
  }
  const int64_t now = rig_.con.clock.NowNs();
  if (cached_ && now - cachedAtNs_ < kFreshNs) return cached_;
  std::string answer;
  if (!rig_.link.Query("IF", answer)) return std::nullopt;
  const std::optional<IfAnswer> a = DecodeIf(answer);
  if (!a) return std::nullopt;
  cached_ = IfView{a->frequency, a->mode, a->vfoFunction, a->split, a->transmitting};
  cachedAtNs_ = now;
  LearnVfo(a->vfoFunction);
  return cached_;
}

char RigctlProtocol::KnownVfo() {
  if (rig_.status.vfoFunction != panelVfoThen_) LearnVfo(rig_.status.vfoFunction);
  return knownVfo_;
}

void RigctlProtocol::LearnVfo(char function) {
  knownVfo_ = function;
  // The program's picture gets the news too, so that a later change the
  // panel sees (a VFO typed at the prompt) differs from it.
  if (function != 0) rig_.status.vfoFunction = function;
  panelVfoThen_ = rig_.status.vfoFunction;
}

void RigctlProtocol::Changed() {
  cached_.reset();
  if (panel_)
    panel_->ForgetSnapshot();
  else
    InvalidateStatus(rig_);
}

std::optional<int64_t> RigctlProtocol::ReadVfo(char vfo) {
  if (rig_.transferLocked) return (vfo == 'A' ? rig_.status.vfoA : rig_.status.vfoB).hz;
  std::string answer;
  if (!rig_.link.Query(std::string("F") + vfo, answer)) return std::nullopt;
  const std::optional<FreqText> f = DecodeFrequencyAnswer(answer);
  if (!f) return std::nullopt;
  return f->hz;
}

void RigctlProtocol::SetKeyed(RigctlClient& client, bool keyed) {
  if (client.keyed == keyed) return;
  client.keyed = keyed;
  keyedClients_ += keyed ? 1 : -1;
}

void RigctlProtocol::Disconnected(RigctlClient& client) {
  if (!client.keyed) return;
  SetKeyed(client, false);
  // Nobody is left to unkey the transmitter that client keyed; not even a
  // memory transfer holds that back (a going client is noticed between its
  // channels, never inside an exchange).
  rig_.link.SendCommand("RX");
  rig_.status.transmitting = false;
  Changed();
}

std::string RigctlProtocol::GetFrequency(std::string_view vfoName) {
  const bool named = SameWord(vfoName, "VFOA") || SameWord(vfoName, "VFOB");
  if (!named && !MeansVfoInUse(vfoName) && !SameWord(vfoName, "MEM")) return Report(kBadArgument);
  if (named) {
    const char vfo = static_cast<char>(UpperChar(static_cast<uint8_t>(vfoName[3])));
    const bool fresh = cached_ && rig_.con.clock.NowNs() - cachedAtNs_ < kFreshNs;
    const char inUse =
        rig_.transferLocked ? rig_.status.vfoFunction : (fresh ? cached_->vfoFunction : 0);
    // The VFO in use is the IF answer's frequency; the other one is read by its name.
    if (inUse != vfo) {
      const std::optional<int64_t> hz = ReadVfo(vfo);
      return hz ? std::to_string(*hz) + "\n" : Report(kTimedOut);
    }
  }
  const std::optional<IfView> s = Status();
  if (!s) return Report(kTimedOut);
  if (SameWord(vfoName, "MEM") && s->vfoFunction != 'M') return Report(kNotAvailable);
  return std::to_string(s->frequency.hz) + "\n";
}

std::string RigctlProtocol::SetFrequency(std::string_view vfoName, std::string_view value) {
  const std::optional<int64_t> hz = ParseRigctlFrequency(value);
  if (!hz) return Report(kBadArgument);
  if (*hz < int64_t{rig_.limits.minRxFreq} * 1000 || *hz > int64_t{rig_.limits.maxRxFreq} * 1000)
    return Report(kBadArgument);
  char vfo = 0;
  if (SameWord(vfoName, "VFOA") || SameWord(vfoName, "VFOB")) {
    vfo = static_cast<char>(UpperChar(static_cast<uint8_t>(vfoName[3])));
  } else if (SameWord(vfoName, "MEM")) {
    return Report(kRefused);
  } else if (!MeansVfoInUse(vfoName)) {
    return Report(kBadArgument);
  }
  if (rig_.transferLocked) return Report(kRefused);
  // The VFO in use as last seen, so that the frequency costs one exchange.
  char inUse = KnownVfo();
  if (inUse != 'A' && inUse != 'B' && inUse != 'M') {
    const std::optional<IfView> s = Status();
    if (!s) return Report(kTimedOut);
    inUse = s->vfoFunction;
  }
  // A memory channel is not tuned from outside.
  if (inUse == 'M') return Report(kRefused);
  if (vfo == 0) vfo = inUse;
  if (vfo != 'A' && vfo != 'B') return Report(kRefused);
  rig_.link.SendCommand(std::string("F") + vfo + HzDigits(*hz));
  Changed();
  return Report(rig_.link.LinkFailed() ? kTimedOut : kOk);
}

std::string RigctlProtocol::GetMode() {
  const std::optional<IfView> s = Status();
  if (!s) return Report(kTimedOut);
  for (const ModeRow& m : kModesRead)
    if (m.digit == s->mode) return std::string(m.name) + "\n" + std::to_string(m.widthHz) + "\n";
  return Report(kNotAvailable);
}

std::string RigctlProtocol::SetMode(std::string_view mode, std::string_view width) {
  char digit = 0;
  for (const ModeRow& m : kModesSet)
    if (SameWord(mode, m.name)) digit = m.digit;
  if (digit == 0) return Report(kBadArgument);
  // The passband is the rig's own; it only has to read.
  if (!width.empty() && !ReadsAsInteger(width)) return Report(kBadArgument);
  if (rig_.transferLocked) return Report(kRefused);
  rig_.link.SendCommand(std::string("MD") + digit);
  Changed();
  return Report(rig_.link.LinkFailed() ? kTimedOut : kOk);
}

std::string RigctlProtocol::GetVfo() {
  const std::optional<IfView> s = Status();
  if (!s) return Report(kTimedOut);
  const std::string_view name = VfoName(s->vfoFunction);
  return name.empty() ? Report(kNotAvailable) : std::string(name) + "\n";
}

std::string RigctlProtocol::SetVfo(std::string_view vfoName) {
  char function = 0;
  if (SameWord(vfoName, "VFOA")) function = '0';
  else if (SameWord(vfoName, "VFOB")) function = '1';
  else if (SameWord(vfoName, "MEM")) function = '2';
  else if (!MeansVfoInUse(vfoName) || vfoName.empty()) return Report(kBadArgument);
  if (rig_.transferLocked) return Report(kRefused);
  if (function == 0) return Report(kOk);  // the VFO in use stays in use
  SelectVfo(rig_, function);
  Changed();
  if (!rig_.link.LinkFailed()) LearnVfo("ABM"[function - '0']);
  return Report(rig_.link.LinkFailed() ? kTimedOut : kOk);
}

std::string RigctlProtocol::GetSplit() {
  const std::optional<IfView> s = Status();
  if (!s) return Report(kTimedOut);
  // With split this family transmits on the other VFO.
  const char tx = s->split && s->vfoFunction != 'M' ? OtherVfo(s->vfoFunction) : s->vfoFunction;
  const std::string_view name = VfoName(tx);
  return std::string(s->split ? "1" : "0") + "\n" + std::string(name.empty() ? "VFOA" : name) + "\n";
}

std::string RigctlProtocol::SetSplit(std::string_view on, std::string_view txVfo) {
  if (on != "0" && on != "1") return Report(kBadArgument);
  if (!txVfo.empty() && !IsVfoName(txVfo)) return Report(kBadArgument);
  if (rig_.transferLocked) return Report(kRefused);
  const std::optional<IfView> s = Status();
  if (!s) return Report(kTimedOut);
  if (s->vfoFunction == 'M') return Report(kRefused);
  // This family receives on the VFO in use and transmits on the other one: a
  // transmit VFO that is the one in use hands reception to the other first.
  const bool named = SameWord(txVfo, "VFOA") || SameWord(txVfo, "VFOB");
  const char tx = named ? static_cast<char>(UpperChar(static_cast<uint8_t>(txVfo[3]))) : 0;
  if (on == "1" && tx == s->vfoFunction) {
    const char rx = OtherVfo(tx);
    SelectVfo(rig_, rx == 'A' ? '0' : '1');
    if (!rig_.link.LinkFailed()) LearnVfo(rx);
  }
  if (!rig_.link.LinkFailed()) rig_.link.SendCommand(std::string("SP") + std::string(on));
  Changed();
  return Report(rig_.link.LinkFailed() ? kTimedOut : kOk);
}

std::string RigctlProtocol::GetSplitFrequency() {
  // The other VFO's frequency, one exchange when the VFO in use is known.
  const bool fresh = cached_ && rig_.con.clock.NowNs() - cachedAtNs_ < kFreshNs;
  char inUse = rig_.transferLocked ? rig_.status.vfoFunction : fresh ? cached_->vfoFunction : KnownVfo();
  if (inUse != 'A' && inUse != 'B' && inUse != 'M') {
    const std::optional<IfView> s = Status();
    if (!s) return Report(kTimedOut);
    inUse = s->vfoFunction;
  }
  if (inUse != 'A' && inUse != 'B') return Report(kNotAvailable);
  const std::optional<int64_t> hz = ReadVfo(OtherVfo(inUse));
  return hz ? std::to_string(*hz) + "\n" : Report(kTimedOut);
}

std::string RigctlProtocol::SetSplitFrequency(std::string_view value) {
  const std::optional<int64_t> hz = ParseRigctlFrequency(value);
  if (!hz) return Report(kBadArgument);
  if (*hz < int64_t{rig_.limits.minRxFreq} * 1000 || *hz > int64_t{rig_.limits.maxRxFreq} * 1000)
    return Report(kBadArgument);
  if (rig_.transferLocked) return Report(kRefused);
  char inUse = KnownVfo();
  if (inUse != 'A' && inUse != 'B' && inUse != 'M') {
    const std::optional<IfView> s = Status();
    if (!s) return Report(kTimedOut);
    inUse = s->vfoFunction;
  }
  if (inUse != 'A' && inUse != 'B') return Report(kRefused);
  rig_.link.SendCommand(std::string("F") + OtherVfo(inUse) + HzDigits(*hz));
  Changed();
  return Report(rig_.link.LinkFailed() ? kTimedOut : kOk);
}

std::string RigctlProtocol::GetPtt() {
  const std::optional<IfView> s = Status();
  if (!s) return Report(kTimedOut);
  return s->transmitting ? "1\n" : "0\n";
}

std::string RigctlProtocol::SetPtt(std::string_view value, RigctlClient& client) {
  if (value.size() != 1 || value[0] < '0' || value[0] > '3') return Report(kBadArgument);
  if (value[0] == '0') {
    // Unkeying is never refused, not even while a memory transfer holds the
    // rig: a request is served only where no exchange is on the wire (between
    // two channels, at a pause for a key), so RX goes out there and then.
    rig_.link.SendCommand("RX");
    rig_.status.transmitting = false;
    SetKeyed(client, false);
  } else {
    if (rig_.transferLocked) return Report(kRefused);
    // Keyed from outside only where TX would key it.
    if (!TransmitAllowed(rig_)) {
      Changed();
      return Report(kRefused);
    }
    rig_.link.SendCommand("TX");
    if (!rig_.link.LinkFailed()) {
      // The way out unkeys a transmitter last seen keyed.
      rig_.status.transmitting = true;
      SetKeyed(client, true);
    }
  }
  Changed();
  return Report(rig_.link.LinkFailed() ? kTimedOut : kOk);
}

std::string RigctlProtocol::DumpState() const {
  const RigSpec& l = rig_.limits;
  const int64_t minRx = int64_t{l.minRxFreq} * 1000, maxRx = int64_t{l.maxRxFreq} * 1000;
  // Modes AM, CW, USB, LSB, RTTY and FM; VFO A, VFO B and the memory.
  const std::string modes = "0x3f", vfos = "0x10000003";
  const std::string endOfRanges = "0 0 0 0 0 0 0\n";
  std::string out = "1\n2\n0\n";
  out += std::to_string(minRx) + " " + std::to_string(maxRx) + " " + modes + " -1 -1 " + vfos + " 0x1\n";
  out += endOfRanges;
  // A receiver (MinTxFreq above the receive range) has no transmit range.
  if (l.minTxFreq <= l.maxRxFreq)
    out += std::to_string(int64_t{l.minTxFreq} * 1000) + " " + std::to_string(maxRx) + " " + modes +
           " 5000 100000 " + vfos + " 0x1\n";
  out += endOfRanges;
  out += modes + " 10\n0 0\n";  // tuning steps
  // Filters: SSB 2400, CW and RTTY 500, AM 6000, FM 12000.
  out += "0xc 2400\n0x12 500\n0x1 6000\n0x20 12000\n0 0\n";
  out += "9990\n9990\n0\n0\n";  // max RIT, max XIT, max IF shift, announces
  out += "\n\n";                // no preamplifier, no attenuator
  out += "0x0\n0x0\n0x0\n0x0\n0x0\n0x0\n";  // functions, levels and parameters: none
  out += "ptt_type=0x1\ntargetable_vfo=0x1\ntimeout=5000\ndone\n";
  return out;
}

std::string RigctlProtocol::Answer(std::string_view line, RigctlClient& client) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::vector<std::string_view> words = Words(line);
  if (words.empty()) return Report(kNotAvailable);
  const std::string_view command = words.front();
  words.erase(words.begin());

  // Requests that take no VFO name.
  if (command == "q" || command == "Q") {
    client.quit = true;
    return Report(kOk);
  }
  if (command == "\\chk_vfo") return "1\n";
  if (command == "\\dump_state") return DumpState();
  if (command == "\\get_powerstat") return "1\n";
  if (command == "\\get_lock_mode") return "0\n";
  if (command == "\\set_lock_mode" || command == "\\set_vfo_opt") return Report(kOk);
  if (command == "V" || command == "\\set_vfo") {
    if (words.size() != 1) return Report(kBadArgument);
    return SetVfo(words[0]);
  }

  // The rest take a VFO name first, or none. Only f, F, m and M look at it.
  std::string_view vfo;
  if (!words.empty() && IsVfoName(words.front())) {
    vfo = words.front();
    words.erase(words.begin());
  }
  auto takes = [&](std::size_t least, std::size_t most) {
    return words.size() >= least && words.size() <= most;
  };
  auto arg = [&](std::size_t i) { return i < words.size() ? words[i] : std::string_view{}; };
  if (command == "f" || command == "\\get_freq") return takes(0, 0) ? GetFrequency(vfo) : Report(kBadArgument);
  if (command == "F" || command == "\\set_freq")
    return takes(1, 1) ? SetFrequency(vfo, arg(0)) : Report(kBadArgument);
  if (command == "m" || command == "\\get_mode" || command == "x" || command == "\\get_split_mode") {
    return takes(0, 0) ? GetMode() : Report(kBadArgument);
  }
  if (command == "M" || command == "\\set_mode" || command == "X" || command == "\\set_split_mode")
    return takes(1, 2) ? SetMode(arg(0), arg(1)) : Report(kBadArgument);
  if (command == "v" || command == "\\get_vfo") return takes(0, 0) ? GetVfo() : Report(kBadArgument);
  if (command == "s" || command == "\\get_split_vfo") return takes(0, 0) ? GetSplit() : Report(kBadArgument);
  if (command == "S" || command == "\\set_split_vfo")
    return takes(1, 2) ? SetSplit(arg(0), arg(1)) : Report(kBadArgument);
  if (command == "i" || command == "\\get_split_freq")
    return takes(0, 0) ? GetSplitFrequency() : Report(kBadArgument);
  if (command == "I" || command == "\\set_split_freq")
    return takes(1, 1) ? SetSplitFrequency(arg(0)) : Report(kBadArgument);
  if (command == "t" || command == "\\get_ptt") return takes(0, 0) ? GetPtt() : Report(kBadArgument);
  if (command == "T" || command == "\\set_ptt")
    return takes(1, 1) ? SetPtt(arg(0), client) : Report(kBadArgument);
  return Report(kNotAvailable);
}

}  // namespace talvor

#include "app/RigctlProtocol.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "base/Text.h"
#include "rig/Cat.h"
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

// What a model's mode names read as to a client, with the passband a client
// expects of each; a name not in the table has no hamlib mode.
struct ModeRow {
  std::string_view name;   // the model's name, blanks cut
  std::string_view hamlib;
  int widthHz;
};
constexpr ModeRow kModesRead[] = {{"LSB", "LSB", 2400}, {"USB", "USB", 2400}, {"CW", "CW", 500},
                                  {"FM", "FM", 12000},  {"AM", "AM", 6000},   {"FSK", "RTTY", 500},
                                  {"CWN", "CW", 500},   {"CWR", "CWR", 500},  {"FSR", "RTTYR", 500}};
// The packet modes a client may set are the voice modes they ride on.
struct RideRow {
  std::string_view hamlib, voice;
};
constexpr RideRow kModesRidden[] = {{"PKTLSB", "LSB"}, {"PKTUSB", "USB"}, {"PKTFM", "FM"}};

const ModeRow* ModeOfName(std::string_view modelName) {
  const std::string name = TrimRight(modelName, " ");
  for (const ModeRow& m : kModesRead)
    if (name == m.name) return &m;
  return nullptr;
}

// The model's first mode digit that a client's mode name stands for; 0 when none.
char DigitOfHamlibMode(const RigSpec& rigSpec, std::string_view hamlib) {
  for (const RideRow& r : kModesRidden)
    if (SameWord(hamlib, r.hamlib)) hamlib = r.voice;
  for (std::size_t digit = 1; digit < rigSpec.modeNames.size(); ++digit) {
    const ModeRow* m = ModeOfName(rigSpec.modeNames[digit]);
    if (m && SameWord(hamlib, m->hamlib)) return static_cast<char>('0' + digit);
  }
  return 0;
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

std::optional<RigStatus> RigctlProtocol::Status() {
  // The memory transfer owns the line; what is known stands in.
  if (rig_.transferLocked) return rig_.state.Status();
  return rig_.state.Fresh(kFreshNs);
}

char RigctlProtocol::VfoInUseWithoutAsking() const {
  return rig_.transferLocked || rig_.state.IsFresh(kFreshNs) ? rig_.state.Status().vfoFunction : 0;
}

void RigctlProtocol::Changed() { rig_.state.Forget(); }

std::optional<int64_t> RigctlProtocol::ReadVfo(char vfo) {
  if (rig_.transferLocked) return (vfo == 'A' ? rig_.state.Status().vfoA : rig_.state.Status().vfoB).value_or(0);
  std::string answer;
  if (!rig_.link.Query(cat::ReadVfoFrequency(vfo), answer)) return std::nullopt;
  return cat::DecodeFrequencyAnswer(answer);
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
  rig_.link.SendCommand(cat::Receive());
  Changed();
  rig_.state.LearnTransmitting(false);
}

std::string RigctlProtocol::GetFrequency(std::string_view vfoName) {
  const bool named = SameWord(vfoName, "VFOA") || SameWord(vfoName, "VFOB");
  if (!named && !MeansVfoInUse(vfoName) && !SameWord(vfoName, "MEM")) return Report(kBadArgument);
  if (named) {
    const char vfo = static_cast<char>(UpperChar(static_cast<uint8_t>(vfoName[3])));
    const char inUse = VfoInUseWithoutAsking();
    // The VFO in use is the IF answer's frequency; the other one is read by its name.
    if (inUse != vfo) {
      const std::optional<int64_t> hz = ReadVfo(vfo);
      return hz ? std::to_string(*hz) + "\n" : Report(kTimedOut);
    }
  }
  const std::optional<RigStatus> s = Status();
  if (!s) return Report(kTimedOut);
  if (SameWord(vfoName, "MEM") && s->vfoFunction != 'M') return Report(kNotAvailable);
  return std::to_string(s->frequency) + "\n";
}

std::string RigctlProtocol::SetFrequency(std::string_view vfoName, std::string_view value) {
  const std::optional<int64_t> hz = ParseRigctlFrequency(value);
  if (!hz || !rig_.rigSpec.Receives(*hz)) return Report(kBadArgument);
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
    const std::optional<RigStatus> s = Status();
    if (!s) return Report(kTimedOut);
    inUse = s->vfoFunction;
  }
  // A memory channel is not tuned from outside.
  if (inUse == 'M') return Report(kRefused);
  if (vfo == 0) vfo = inUse;
  if (vfo != 'A' && vfo != 'B') return Report(kRefused);
  rig_.link.SendCommand(cat::SetVfoFrequency(vfo, *hz));
  Changed();
  if (!rig_.link.LinkFailed()) rig_.state.LearnFrequency(vfo, *hz);
  return Report(rig_.link.LinkFailed() ? kTimedOut : kOk);
}

std::string RigctlProtocol::GetMode() {
  const std::optional<RigStatus> s = Status();
  if (!s) return Report(kTimedOut);
  const ModeRow* m = ModeOfName(ModeName(s->mode, rig_.rigSpec));
  if (!m) return Report(kNotAvailable);
  return std::string(m->hamlib) + "\n" + std::to_string(m->widthHz) + "\n";
}

std::string RigctlProtocol::SetMode(std::string_view mode, std::string_view width) {
  const char digit = DigitOfHamlibMode(rig_.rigSpec, mode);
  if (digit == 0) return Report(kBadArgument);
  // The passband is the rig's own; it only has to read.
  if (!width.empty() && !ReadsAsInteger(width)) return Report(kBadArgument);
  if (rig_.transferLocked) return Report(kRefused);
  rig_.link.SendCommand(cat::SetMode(digit));
  Changed();
  if (!rig_.link.LinkFailed()) rig_.state.LearnMode(digit);
  return Report(rig_.link.LinkFailed() ? kTimedOut : kOk);
}

std::string RigctlProtocol::GetVfo() {
  const std::optional<RigStatus> s = Status();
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
  if (!rig_.link.LinkFailed()) rig_.state.LearnVfo("ABM"[function - '0']);
  return Report(rig_.link.LinkFailed() ? kTimedOut : kOk);
}

std::string RigctlProtocol::GetSplit() {
  const std::optional<RigStatus> s = Status();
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
  const std::optional<RigStatus> s = Status();
  if (!s) return Report(kTimedOut);
  if (s->vfoFunction == 'M') return Report(kRefused);
  if (rig_.rigSpec.splitControl == SplitControl::None) return Report(kNotAvailable);
  // This family receives on the VFO in use and transmits on the other one: a
  // transmit VFO that is the one in use hands reception to the other first.
  const bool named = SameWord(txVfo, "VFOA") || SameWord(txVfo, "VFOB");
  const char tx = named ? static_cast<char>(UpperChar(static_cast<uint8_t>(txVfo[3]))) : 0;
  char rx = s->vfoFunction == 'B' ? 'B' : 'A';
  if (on == "1" && tx == s->vfoFunction) {
    rx = OtherVfo(tx);
    // A model that sets the receive VFO with split itself needs no selection first.
    if (rig_.rigSpec.splitControl == SplitControl::Sp) SelectVfo(rig_, rx == 'A' ? '0' : '1');
    if (!rig_.link.LinkFailed()) rig_.state.LearnVfo(rx);
  }
  if (!rig_.link.LinkFailed()) SwitchSplit(rig_, on == "1", rx);
  Changed();
  return Report(rig_.link.LinkFailed() ? kTimedOut : kOk);
}

std::string RigctlProtocol::GetSplitFrequency() {
  // The other VFO's frequency, one exchange when the VFO in use is known.
  char inUse = VfoInUseWithoutAsking();
  if (inUse == 0) inUse = KnownVfo();
  if (inUse != 'A' && inUse != 'B' && inUse != 'M') {
    const std::optional<RigStatus> s = Status();
    if (!s) return Report(kTimedOut);
    inUse = s->vfoFunction;
  }
  if (inUse != 'A' && inUse != 'B') return Report(kNotAvailable);
  const std::optional<int64_t> hz = ReadVfo(OtherVfo(inUse));
  return hz ? std::to_string(*hz) + "\n" : Report(kTimedOut);
}

std::string RigctlProtocol::SetSplitFrequency(std::string_view value) {
  const std::optional<int64_t> hz = ParseRigctlFrequency(value);
  if (!hz || !rig_.rigSpec.Receives(*hz)) return Report(kBadArgument);
  if (rig_.transferLocked) return Report(kRefused);
  char inUse = KnownVfo();
  if (inUse != 'A' && inUse != 'B' && inUse != 'M') {
    const std::optional<RigStatus> s = Status();
    if (!s) return Report(kTimedOut);
    inUse = s->vfoFunction;
  }
  if (inUse != 'A' && inUse != 'B') return Report(kRefused);
  rig_.link.SendCommand(cat::SetVfoFrequency(OtherVfo(inUse), *hz));
  Changed();
  if (!rig_.link.LinkFailed()) rig_.state.LearnFrequency(OtherVfo(inUse), *hz);
  return Report(rig_.link.LinkFailed() ? kTimedOut : kOk);
}

std::string RigctlProtocol::GetPtt() {
  const std::optional<RigStatus> s = Status();
  if (!s) return Report(kTimedOut);
  return s->transmitting ? "1\n" : "0\n";
}

std::string RigctlProtocol::SetPtt(std::string_view value, RigctlClient& client) {
  if (value.size() != 1 || value[0] < '0' || value[0] > '3') return Report(kBadArgument);
  if (value[0] == '0') {
    // Unkeying is never refused, not even while a memory transfer holds the
    // rig: a request is served only where no exchange is on the wire (between
    // two channels, at a pause for a key), so RX goes out there and then.
    rig_.link.SendCommand(cat::Receive());
    rig_.state.LearnTransmitting(false);
    SetKeyed(client, false);
  } else {
    if (rig_.transferLocked) return Report(kRefused);
    // Keyed from outside only where TX would key it.
    if (!TransmitAllowed(rig_)) {
      Changed();
      return Report(kRefused);
    }
    rig_.link.SendCommand(cat::Transmit());
    if (!rig_.link.LinkFailed()) {
      // The way out unkeys a transmitter last seen keyed.
      rig_.state.LearnTransmitting(true);
      SetKeyed(client, true);
    }
  }
  Changed();
  return Report(rig_.link.LinkFailed() ? kTimedOut : kOk);
}

std::string RigctlProtocol::DumpState() const {
  const RigSpec& l = rig_.rigSpec;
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

// The protocol's requests, one entry each: the names a client may use, the
// arguments it takes and the handler that answers it. Answer only finds the
// entry and checks the arguments; adding a request never touches it.
struct RigctlProtocol::Request {
  std::string_view shortName, longName;  // either may be empty
  // Whether a VFO name may stand before the arguments (and is then taken off).
  bool vfoFirst;
  // How many arguments it takes, the VFO name not counted; a request whose
  // arguments are not looked at takes any number.
  std::size_t least, most;
  std::string (*handler)(RigctlProtocol& p, const Call& call);
};

const RigctlProtocol::Request* RigctlProtocol::FindRequest(std::string_view command) {
  constexpr std::size_t kAny = SIZE_MAX;
  static const Request kRequests[] = {
      {"q", "", false, 0, kAny,
       [](RigctlProtocol&, const Call& c) {
         c.client.quit = true;
         return Report(kOk);
       }},
      {"Q", "", false, 0, kAny,
       [](RigctlProtocol&, const Call& c) {
         c.client.quit = true;
         return Report(kOk);
       }},
      {"", "\\chk_vfo", false, 0, kAny, [](RigctlProtocol&, const Call&) { return std::string("1\n"); }},
      {"", "\\dump_state", false, 0, kAny, [](RigctlProtocol& p, const Call&) { return p.DumpState(); }},
      {"", "\\get_powerstat", false, 0, kAny, [](RigctlProtocol&, const Call&) { return std::string("1\n"); }},
      {"", "\\get_lock_mode", false, 0, kAny, [](RigctlProtocol&, const Call&) { return std::string("0\n"); }},
      {"", "\\set_lock_mode", false, 0, kAny, [](RigctlProtocol&, const Call&) { return Report(kOk); }},
      {"", "\\set_vfo_opt", false, 0, kAny, [](RigctlProtocol&, const Call&) { return Report(kOk); }},
      // The VFO to select is its argument, not a VFO name before it.
      {"V", "\\set_vfo", false, 1, 1, [](RigctlProtocol& p, const Call& c) { return p.SetVfo(c.Arg(0)); }},
      {"f", "\\get_freq", true, 0, 0, [](RigctlProtocol& p, const Call& c) { return p.GetFrequency(c.vfo); }},
      {"F", "\\set_freq", true, 1, 1,
       [](RigctlProtocol& p, const Call& c) { return p.SetFrequency(c.vfo, c.Arg(0)); }},
      {"m", "\\get_mode", true, 0, 0, [](RigctlProtocol& p, const Call&) { return p.GetMode(); }},
      {"x", "\\get_split_mode", true, 0, 0, [](RigctlProtocol& p, const Call&) { return p.GetMode(); }},
      {"M", "\\set_mode", true, 1, 2,
       [](RigctlProtocol& p, const Call& c) { return p.SetMode(c.Arg(0), c.Arg(1)); }},
      {"X", "\\set_split_mode", true, 1, 2,
       [](RigctlProtocol& p, const Call& c) { return p.SetMode(c.Arg(0), c.Arg(1)); }},
      {"v", "\\get_vfo", true, 0, 0, [](RigctlProtocol& p, const Call&) { return p.GetVfo(); }},
      {"s", "\\get_split_vfo", true, 0, 0, [](RigctlProtocol& p, const Call&) { return p.GetSplit(); }},
      {"S", "\\set_split_vfo", true, 1, 2,
       [](RigctlProtocol& p, const Call& c) { return p.SetSplit(c.Arg(0), c.Arg(1)); }},
      {"i", "\\get_split_freq", true, 0, 0, [](RigctlProtocol& p, const Call&) { return p.GetSplitFrequency(); }},
      {"I", "\\set_split_freq", true, 1, 1,
       [](RigctlProtocol& p, const Call& c) { return p.SetSplitFrequency(c.Arg(0)); }},
      {"t", "\\get_ptt", true, 0, 0, [](RigctlProtocol& p, const Call&) { return p.GetPtt(); }},
      {"T", "\\set_ptt", true, 1, 1, [](RigctlProtocol& p, const Call& c) { return p.SetPtt(c.Arg(0), c.client); }},
  };
  for (const Request& r : kRequests)
    if ((!r.shortName.empty() && command == r.shortName) || (!r.longName.empty() && command == r.longName))
      return &r;
  return nullptr;
}

std::string RigctlProtocol::Answer(std::string_view line, RigctlClient& client) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::vector<std::string_view> words = Words(line);
  if (words.empty()) return Report(kNotAvailable);
  const Request* request = FindRequest(words.front());
  words.erase(words.begin());
  Call call{{}, std::move(words), client};
  if (request && request->vfoFirst && !call.args.empty() && IsVfoName(call.args.front())) {
    call.vfo = call.args.front();
    call.args.erase(call.args.begin());
  }
  if (!request) return Report(kNotAvailable);
  if (call.args.size() < request->least || call.args.size() > request->most) return Report(kBadArgument);
  return request->handler(*this, call);
}

}  // namespace talvor

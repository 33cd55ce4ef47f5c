#include "app/RigctlProtocol.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "base/Text.h"
#include "rig/Cat.h"
#include "rig/Frequency.h"
#include "rig/Modes.h"
#include "rig/RigState.h"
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

// 'A' or 'B' for the names of the two VFOs; 0 for any other.
char NamedVfo(std::string_view word) {
  if (SameWord(word, "VFOA")) return 'A';
  if (SameWord(word, "VFOB")) return 'B';
  return 0;
}

// The characters that ask for the extended response, and what stands
// between its lines.
char ExtendedSeparator(char first) {
  switch (first) {
    case '+': return '\n';
    case ';':
    case '|': return first;
    default: return 0;
  }
}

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
  rig_.state.LearnTransmitting(false);
}

std::string RigctlProtocol::GetFrequency(std::string_view vfoName) {
  const char vfo = NamedVfo(vfoName);
  if (vfo == 0 && !MeansVfoInUse(vfoName) && !SameWord(vfoName, "MEM")) return Report(kBadArgument);
  if (vfo != 0) {
    // The VFO in use is the IF answer's frequency, which then answers the
    // rest of a poll too; the other one is read by its name. Which one is in
    // use is asked only when it is not known at all.
    char inUse = VfoInUseWithoutAsking();
    if (inUse == 0) inUse = KnownVfo();
    if (inUse != vfo && inUse != 0 && inUse != ' ') {
      const std::optional<int64_t> hz = ReadVfo(vfo);
      return hz ? std::to_string(*hz) + "\n" : Report(kTimedOut);
    }
  }
  const std::optional<RigStatus> s = Status();
  if (!s) return Report(kTimedOut);
  if (SameWord(vfoName, "MEM") && s->vfoFunction != 'M') return Report(kNotAvailable);
  if (vfo != 0 && s->vfoFunction != vfo) {
    const std::optional<int64_t> hz = ReadVfo(vfo);
    return hz ? std::to_string(*hz) + "\n" : Report(kTimedOut);
  }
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
  if (!rig_.link.LinkFailed()) rig_.state.LearnFrequency(vfo, *hz);
  return Report(rig_.link.LinkFailed() ? kTimedOut : kOk);
}

std::optional<char> RigctlProtocol::ModeOfOtherVfo(char vfo) {
  if (const std::optional<char> known = rig_.state.ModeOf(vfo)) return known;
  // During a transfer the line is the transfer's.
  if (rig_.transferLocked) return std::nullopt;
  std::optional<char> mode;
  OnVfo(rig_, vfo, [this, &mode] {
    std::string answer;
    if (!rig_.link.QueryFixed(cat::ReadStatus(), answer, cat::kIfAnswerBytes)) return;
    if (const auto a = cat::DecodeIf(answer, rig_.rigSpec.Memory())) mode = a->mode;
  });
  if (mode && !rig_.link.LinkFailed()) rig_.state.LearnVfoMode(vfo, *mode);
  return rig_.link.LinkFailed() ? std::nullopt : mode;
}

std::string RigctlProtocol::GetMode(std::string_view vfoName, bool transmitVfo) {
  const char named = NamedVfo(vfoName);
  if (named == 0 && !MeansVfoInUse(vfoName) && !SameWord(vfoName, "MEM") && !SameWord(vfoName, "TX"))
    return Report(kBadArgument);
  // A VFO whose mode is known and that is known not to be in use needs no exchange.
  const char inUseKnown = VfoInUseWithoutAsking() ? VfoInUseWithoutAsking() : KnownVfo();
  std::optional<char> digit;
  if (!transmitVfo && named != 0 && named != inUseKnown && rig_.state.ModeOf(named)) {
    digit = rig_.state.ModeOf(named);
  } else {
    const std::optional<RigStatus> s = Status();
    if (!s) return Report(kTimedOut);
    const bool inUseIsVfo = s->vfoFunction == 'A' || s->vfoFunction == 'B';
    char vfo = named;
    // x, and the TX VFO: in split the other VFO transmits.
    if (transmitVfo || SameWord(vfoName, "TX")) vfo = s->split && inUseIsVfo ? OtherVfo(s->vfoFunction) : 0;
    if (vfo == 0 || vfo == s->vfoFunction) {
      digit = s->mode;
    } else {
      digit = ModeOfOtherVfo(vfo);
      if (!digit) return Report(rig_.transferLocked ? kNotAvailable : kTimedOut);
    }
  }
  const ModeRow* m = ModeOfName(ModeName(*digit, rig_.rigSpec));
  if (!m) return Report(kNotAvailable);
  return std::string(m->hamlib) + "\n" + std::to_string(m->widthHz) + "\n";
}

std::string RigctlProtocol::SetMode(std::string_view vfoName, std::string_view mode, std::string_view width,
                                    bool transmitVfo) {
  const char digit = DigitOfHamlibMode(rig_.rigSpec, mode);
  if (digit == 0) return Report(kBadArgument);
  // The passband is the rig's own; it only has to read.
  if (!width.empty() && !ReadsAsInteger(width)) return Report(kBadArgument);
  const char named = NamedVfo(vfoName);
  if (named == 0 && !MeansVfoInUse(vfoName) && !SameWord(vfoName, "MEM") && !SameWord(vfoName, "TX"))
    return Report(kBadArgument);
  if (rig_.transferLocked) return Report(kRefused);
  char vfo = 0;  // 0: the VFO in use, whichever it is
  if (named != 0 || transmitVfo || SameWord(vfoName, "TX")) {
    // MD sets the mode of the VFO in use: which one that is must be known.
    const std::optional<RigStatus> s = Status();
    if (!s) return Report(kTimedOut);
    const bool inUseIsVfo = s->vfoFunction == 'A' || s->vfoFunction == 'B';
    // X, and the TX VFO: in split the other VFO transmits, whichever is named.
    if (transmitVfo || SameWord(vfoName, "TX")) vfo = s->split && inUseIsVfo ? OtherVfo(s->vfoFunction) : 0;
    else vfo = named;
    if (vfo == s->vfoFunction) vfo = 0;
  }
  if (vfo == 0) {
    rig_.link.SendCommand(cat::SetMode(digit));
    if (!rig_.link.LinkFailed()) rig_.state.LearnMode(digit);
  } else {
    OnVfo(rig_, vfo, [this, digit] { rig_.link.SendCommand(cat::SetMode(digit)); });
    if (!rig_.link.LinkFailed()) rig_.state.LearnVfoMode(vfo, digit);
  }
  return Report(rig_.link.LinkFailed() ? kTimedOut : kOk);
}

std::string RigctlProtocol::GetVfoInfo(std::string_view vfoName) {
  if (NamedVfo(vfoName) == 0 && !MeansVfoInUse(vfoName)) return Report(kBadArgument);
  const std::string frequency = GetFrequency(vfoName);
  if (frequency.rfind("RPRT", 0) == 0) return frequency;
  const std::string mode = GetMode(vfoName, false);
  if (mode.rfind("RPRT", 0) == 0) return mode;
  const std::optional<RigStatus> s = Status();
  if (!s) return Report(kTimedOut);
  // Frequency, mode and passband, split, and the satellite mode this family lacks.
  return frequency + mode + (s->split ? "1\n" : "0\n") + "0\n";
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
  // A VFO whose frequency or mode is not known is read by the next get.
  if (!rig_.link.LinkFailed() && !rig_.state.LearnVfo("ABM"[function - '0'])) rig_.state.AskAgain();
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
    if (!rig_.link.LinkFailed() && !rig_.state.LearnVfo(rx)) rig_.state.AskAgain();
  }
  if (!rig_.link.LinkFailed()) SwitchSplit(rig_, on == "1", rx);
  if (!rig_.link.LinkFailed()) rig_.state.LearnSplit(on == "1");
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
    // Keyed from outside only where TX would key it; the rule needs the
    // frequency in use only, which a young IF answer gives without asking.
    const std::optional<RigStatus> s = Status();
    if (!s) return Report(kTimedOut);
    if (!TransmitAllowedOn(rig_, *s)) return Report(kRefused);
    rig_.link.SendCommand(cat::Transmit());
    if (!rig_.link.LinkFailed()) {
      // The way out unkeys a transmitter last seen keyed.
      rig_.state.LearnTransmitting(true);
      SetKeyed(client, true);
    }
  }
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

// How the extended response writes a request's plain answer.
enum class Form : uint8_t {
  Values,  // each line of the plain answer named, then "RPRT n"
  Block,   // the plain answer as it stands, then "RPRT 0" (the capabilities)
  Bare,    // the one value named, and no report (\chk_vfo)
};

// The protocol's requests, one entry each: the names a client may use, the
// arguments it takes, the names of the values it answers and the handler that
// answers it. Answer only finds the entry and checks the arguments; adding a
// request never touches it.
struct RigctlProtocol::Request {
  std::string_view shortName, longName;  // either may be empty
  // Whether a VFO name may stand before the arguments (and is then taken off).
  bool vfoFirst;
  // How many arguments it takes, the VFO name not counted; a request whose
  // arguments are not looked at takes any number.
  std::size_t least, most;
  // It only reads: during a memory transfer what is known answers it.
  bool reads;
  std::string (*handler)(RigctlProtocol& p, const Call& call);
  // The names of the values of its answer, in the extended response.
  std::array<std::string_view, 5> values{};
  Form form = Form::Values;
};

const RigctlProtocol::Request* RigctlProtocol::FindRequest(std::string_view command) {
  constexpr std::size_t kAny = SIZE_MAX;
  static const Request kRequests[] = {
      {"q", "", false, 0, kAny, true,
       [](RigctlProtocol&, const Call& c) {
         c.client.quit = true;
         return Report(kOk);
       }},
      {"Q", "", false, 0, kAny, true,
       [](RigctlProtocol&, const Call& c) {
         c.client.quit = true;
         return Report(kOk);
       }},
      // As rigctld answers unless started in its VFO mode: each word of a
      // client's line is then a request. VFO names are still read where a
      // client sends them.
      {"", "\\chk_vfo", false, 0, kAny, true, [](RigctlProtocol&, const Call&) { return std::string("0\n"); },
       {"ChkVFO"}, Form::Bare},
      {"", "\\dump_state", false, 0, kAny, true, [](RigctlProtocol& p, const Call&) { return p.DumpState(); },
       {}, Form::Block},
      {"", "\\get_powerstat", false, 0, kAny, true, [](RigctlProtocol&, const Call&) { return std::string("1\n"); },
       {"Power Status"}},
      {"", "\\get_lock_mode", false, 0, kAny, true, [](RigctlProtocol&, const Call&) { return std::string("0\n"); },
       {"Locked"}},
      {"", "\\set_lock_mode", false, 0, kAny, false, [](RigctlProtocol&, const Call&) { return Report(kOk); }},
      {"", "\\set_vfo_opt", false, 0, kAny, false, [](RigctlProtocol&, const Call&) { return Report(kOk); }},
      // The VFO to select is its argument, not a VFO name before it.
      {"V", "\\set_vfo", false, 1, 1, false, [](RigctlProtocol& p, const Call& c) { return p.SetVfo(c.Arg(0)); }},
      {"f", "\\get_freq", true, 0, 0, true, [](RigctlProtocol& p, const Call& c) { return p.GetFrequency(c.vfo); },
       {"Frequency"}},
      {"F", "\\set_freq", true, 1, 1, false,
       [](RigctlProtocol& p, const Call& c) { return p.SetFrequency(c.vfo, c.Arg(0)); }},
      {"m", "\\get_mode", true, 0, 0, true,
       [](RigctlProtocol& p, const Call& c) { return p.GetMode(c.vfo, false); }, {"Mode", "Passband"}},
      {"x", "\\get_split_mode", true, 0, 0, true,
       [](RigctlProtocol& p, const Call& c) { return p.GetMode(c.vfo, true); }, {"TX Mode", "TX Passband"}},
      {"M", "\\set_mode", true, 1, 2, false,
       [](RigctlProtocol& p, const Call& c) { return p.SetMode(c.vfo, c.Arg(0), c.Arg(1), false); }},
      {"X", "\\set_split_mode", true, 1, 2, false,
       [](RigctlProtocol& p, const Call& c) { return p.SetMode(c.vfo, c.Arg(0), c.Arg(1), true); }},
      {"v", "\\get_vfo", true, 0, 0, true, [](RigctlProtocol& p, const Call&) { return p.GetVfo(); }, {"VFO"}},
      {"s", "\\get_split_vfo", true, 0, 0, true, [](RigctlProtocol& p, const Call&) { return p.GetSplit(); },
       {"Split", "TX VFO"}},
      {"S", "\\set_split_vfo", true, 1, 2, false,
       [](RigctlProtocol& p, const Call& c) { return p.SetSplit(c.Arg(0), c.Arg(1)); }},
      {"i", "\\get_split_freq", true, 0, 0, true,
       [](RigctlProtocol& p, const Call&) { return p.GetSplitFrequency(); }, {"TX Frequency"}},
      {"I", "\\set_split_freq", true, 1, 1, false,
       [](RigctlProtocol& p, const Call& c) { return p.SetSplitFrequency(c.Arg(0)); }},
      {"t", "\\get_ptt", true, 0, 0, true, [](RigctlProtocol& p, const Call&) { return p.GetPtt(); }, {"PTT"}},
      {"T", "\\set_ptt", true, 1, 1, false,
       [](RigctlProtocol& p, const Call& c) { return p.SetPtt(c.Arg(0), c.client); }},
      {"", "\\get_vfo_info", true, 0, 0, true,
       [](RigctlProtocol& p, const Call& c) { return p.GetVfoInfo(c.vfo); },
       {"Freq", "Mode", "Width", "Split", "SatMode"}},
  };
  for (const Request& r : kRequests)
    if ((!r.shortName.empty() && command == r.shortName) || (!r.longName.empty() && command == r.longName))
      return &r;
  return nullptr;
}

namespace {

// The plain answer in the extended form: the request's long name and the
// words after it, then its values named or its report, `separator` between.
std::string Extended(std::string_view name, const std::vector<std::string_view>& words, char separator,
                     const std::array<std::string_view, 5>& values, Form form, const std::string& plain) {
  const bool report = plain.rfind("RPRT ", 0) == 0;
  if (form == Form::Bare && !report) return std::string(values[0]) + ": " + plain;
  std::string out(name.substr(name.starts_with('\\') ? 1 : 0));
  out += ':';
  for (std::string_view w : words) out.append(" ").append(w);
  out += separator;
  if (report) return out + plain;
  if (form == Form::Block) return out + plain + Report(kOk);
  std::size_t at = 0;
  for (std::size_t i = 0; at < plain.size(); ++i) {
    const std::size_t end = plain.find('\n', at);
    const std::string_view value = std::string_view(plain).substr(at, end - at);
    if (i < values.size() && !values[i].empty()) out.append(values[i]).append(": ");
    out.append(value);
    out += separator;
    at = end == std::string::npos ? plain.size() : end + 1;
  }
  return out + Report(kOk);
}

}  // namespace

bool RigctlProtocol::AnswersWithoutLine(std::string_view line) const {
  if (!rig_.transferLocked) return false;
  if (!line.empty() && ExtendedSeparator(line[0])) line.remove_prefix(1);
  const std::vector<std::string_view> words = Words(line);
  const Request* request = words.empty() ? nullptr : FindRequest(words.front());
  return !request || request->reads;
}

std::string RigctlProtocol::Answer(std::string_view line, RigctlClient& client) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const char separator = line.empty() ? 0 : ExtendedSeparator(line[0]);
  if (separator) line.remove_prefix(1);
  std::vector<std::string_view> words = Words(line);
  if (words.empty()) return Report(kNotAvailable);
  const Request* request = FindRequest(words.front());
  if (!request) return Report(kNotAvailable);
  const std::string_view name = request->longName.empty() ? words.front() : request->longName;
  words.erase(words.begin());
  const std::vector<std::string_view> given = words;
  Call call{{}, std::move(words), client};
  if (request->vfoFirst && !call.args.empty() && IsVfoName(call.args.front())) {
    call.vfo = call.args.front();
    call.args.erase(call.args.begin());
  }
  const std::string plain = call.args.size() < request->least || call.args.size() > request->most
                                ? Report(kBadArgument)
                                : request->handler(*this, call);
  if (!separator) return plain;
  return Extended(name, given, separator, request->values, request->form, plain);
}

}  // namespace talvor

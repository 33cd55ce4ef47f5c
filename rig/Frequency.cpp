#include "rig/Frequency.h"

#include <array>
#include <cctype>

#include "rig/Cat.h"
#include "rig/Status.h"

namespace talvor {

namespace {

constexpr std::size_t kHzDigits = cat::kHzDigits;

struct Unit {
  std::string_view name;
  std::size_t places;  // decimal places the unit shifts the value into hertz
};
constexpr std::array<Unit, 4> FrequencyUnits{{{"HZ", 0}, {"KHZ", 3}, {"MHZ", 6}, {"GHZ", 9}}};
constexpr std::size_t kKhzUnit = 1, kGhzUnit = 3;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t CollectDigits(std::string_view text, std::size_t pos, std::string& into) {
  while (pos < text.size() && IsDigit(text[pos])) into += text[pos++];
  return pos;
}

struct BandRow {
  int32_t fromKHz, toKHz;
  char mode;
};
// Both edges belong to a row; the first row that holds a frequency wins, so a
// shared edge takes the earlier row's mode.
constexpr BandRow kBandPlan[] = {
    {0, 150, '2'},         {150, 1600, '5'},      {1810, 1840, '3'},     {1840, 1850, '1'},
    {1850, 1950, '3'},     {3500, 3620, '3'},     {3620, 3800, '1'},     {3900, 3995, '5'},
    {4700, 5195, '5'},     {5900, 6195, '5'},     {7000, 7040, '3'},     {7040, 7100, '1'},
    {7100, 7395, '5'},     {9500, 9995, '5'},     {10100, 10150, '3'},   {11600, 12195, '5'},
    {13500, 13795, '5'},   {14000, 14101, '3'},   {14101, 14350, '2'},   {15100, 15595, '5'},
    {17500, 17995, '5'},   {18068, 18110, '3'},   {18110, 18168, '2'},   {21000, 21151, '3'},
    {21151, 21450, '2'},   {21450, 21895, '5'},   {24890, 24930, '3'},   {24930, 24990, '2'},
    {26965, 27405, '4'},   {28000, 28300, '3'},   {28300, 29700, '2'},
};
// Above 30 MHz, in units of 10 kHz: the 2 m band's segments, FM everywhere else.
constexpr BandRow kVhfPlan[] = {
    {14400, 14415, '3'}, {14415, 14450, '2'}, {14450, 14585, '4'}, {14585, 14600, '2'}};
constexpr int32_t kHfTopKHz = 30000;
constexpr char kAm = '5', kFm = '4';

// Where the plain wrap-around would still leave the band, as it does for a range
// that does not start near 0: d Hz past one edge lands d Hz inside the other.
std::optional<int64_t> WrapIntoRange(int64_t raw, int64_t minHz, int64_t maxHz) {
  const int64_t span = maxHz - minHz;
  if (span <= 0) return std::nullopt;
  int64_t r = (raw - minHz) % span;
  if (r < 0) r += span;
  return minHz + r;
}

}  // namespace

std::optional<int64_t> ParseFrequency(std::string_view text, bool checkRange, const RigSpec& rigSpec) {
  const std::string t = UpperCase(text);
  std::string whole, fraction;
  std::size_t unit = kKhzUnit;
  bool unitFound = true;
  std::size_t pos = CollectDigits(t, 0, whole);
  if (pos < t.size()) {
    if (t[pos] == '.' || t[pos] == ',') pos = CollectDigits(t, pos + 1, fraction);
    if (pos < t.size()) {
      const std::string_view rest = std::string_view(t).substr(pos);
      unitFound = false;
      unit = kGhzUnit;
      for (std::size_t i = 0; i < FrequencyUnits.size(); ++i) {
        if (IsPrefixOf(rest, FrequencyUnits[i].name)) {
          unit = i;
          unitFound = true;
          break;
        }
      }
    }
  }
  if (fraction.size() < kHzDigits) fraction.resize(kHzDigits, '0');
  std::string digits = whole + fraction.substr(0, FrequencyUnits[unit].places);
  const std::size_t significant = digits.find_first_not_of('0');
  digits.erase(0, significant == std::string::npos ? digits.size() : significant);
  if (digits.size() < kHzDigits) digits.insert(0, kHzDigits - digits.size(), '0');
  const int64_t hz = std::stoll(digits.substr(0, kHzDigits));
  if (!checkRange && unitFound) return hz;

  // A value beyond 32 bits is out of every range. Read as 0 it would pass
  // limits that start at 0 kHz (what a MINRXFREQ that does not read leaves),
  // and "14250X" would go out as 14.25 GHz.
  if (hz > INT32_MAX || !rigSpec.Receives(hz)) return std::nullopt;
  return hz;
}

char DefaultMode(int64_t hz) {
  const int64_t kHz = hz / 1000;
  if (kHz > kHfTopKHz) {
    const int64_t u = kHz / 10;
    for (const BandRow& r : kVhfPlan)
      if (u >= r.fromKHz && u <= r.toKHz) return r.mode;
    return kFm;
  }
  for (const BandRow& r : kBandPlan)
    if (kHz >= r.fromKHz && kHz <= r.toKHz) return r.mode;
  return kAm;
}

void SelectVfo(Rig& rig, char function) {
  if (rig.rigSpec.functionSelect == FunctionSelect::Apart) {
    rig.link.SendCommand(cat::SelectReceiveFunction(function));
    rig.link.SendCommand(cat::SelectTransmitFunction(function));
  } else {
    rig.link.SendCommand(cat::SelectFunction(function));
  }
}

bool SwitchSplit(Rig& rig, bool on, char receiveVfo) {
  switch (rig.rigSpec.splitControl) {
    case SplitControl::Sp:
      rig.link.SendCommand(cat::Split(on));
      return true;
    case SplitControl::Apart: {
      const char rx = receiveVfo == 'B' ? '1' : '0';
      if (on) {
        rig.link.SendCommand(cat::SelectReceiveFunction(rx));
        rig.link.SendCommand(cat::SelectTransmitFunction(rx == '0' ? '1' : '0'));
      } else {
        rig.link.SendCommand(cat::SelectTransmitFunction(rx));
      }
      return true;
    }
    case SplitControl::None: break;
  }
  return false;}

void OnVfo(Rig& rig, char vfo, const std::function<void()>& act) {
  const RigStatus& s = rig.state.Status();
  const char inUse = s.vfoFunction;
  if (vfo == inUse || (inUse != 'A' && inUse != 'B' && inUse != 'M')) {
    act();
    return;
  }
  const bool split = s.split;
  auto digit = [](char function) { return function == 'A' ? '0' : function == 'B' ? '1' : '2'; };
  SelectVfo(rig, digit(vfo));
  if (rig.link.LinkFailed()) return;
  act();
  SelectVfo(rig, digit(inUse));
  // Selecting both sides at once leaves split; it goes back on as it was.
  if (split && rig.rigSpec.functionSelect == FunctionSelect::Apart && !rig.link.LinkFailed())
    SwitchSplit(rig, true, inUse);
}

int32_t CurrentHz(Rig& rig) {
  PollStatus(rig);
  const int64_t hz = rig.state.Status().frequency;
  return hz > INT32_MAX ? 0 : static_cast<int32_t>(hz);
}

void SendFrequency(Rig& rig, int64_t hz) {
  const char vfo = rig.state.Status().vfoFunction;
  // In memory mode (or an unknown function) "F" and a letter would be garbage.
  if (vfo != 'A' && vfo != 'B') return;
  rig.link.SendCommand(cat::SetVfoFrequency(vfo, hz));
}

void TuneAuto(Rig& rig, Direction dir) {
  const int64_t f = CurrentHz(rig);
  int64_t step = 5000;
  if (f > 30'000'000) {
    step = 25000;
  } else {
    const int64_t k = f / 1000;
    if (k >= 0 && k <= 519) step = 3000;
    else if (k >= 520 && k <= 1620) step = 9000;  // the broadcast raster
  }
  rig.tuningStep = static_cast<uint16_t>(step);
  const int64_t nearest = (f + step / 2) / step * step;
  const int64_t target = dir == Direction::Up ? nearest + step : nearest - step;
  // The rig ignores a frequency it cannot receive; the step stops at the edge.
  if (!rig.rigSpec.Receives(target)) return;
  SendFrequency(rig, target);
}

void TuneBy(Rig& rig, Direction dir, int32_t amount) {
  const int64_t f = CurrentHz(rig);
  const int64_t minHz = int64_t{rig.rigSpec.minRxFreq} * 1000;
  const int64_t maxHz = int64_t{rig.rigSpec.maxRxFreq} * 1000;
  const int64_t raw = dir == Direction::Up ? f + amount : f - amount;
  int64_t target = raw;
  if (dir == Direction::Up) {
    if (target > maxHz) {
      target -= maxHz;
      if (target < minHz) target += amount;
    }
  } else if (target < minHz) {
    constexpr int64_t kWrap = 29'000'000;
    target = target < 0 ? f + kWrap : target + kWrap;
  }
  if (!rig.rigSpec.Receives(target)) {
    const auto wrapped = WrapIntoRange(raw, minHz, maxHz);
    if (!wrapped) return;
    target = *wrapped;
  }
  SendFrequency(rig, target);
}

void StepMemory(Rig& rig, Direction dir) {
  PollStatus(rig);
  int n = rig.state.Status().channel + (dir == Direction::Up ? 1 : -1);
  if (n < 0) n = rig.rigSpec.memCh;
  if (n > rig.rigSpec.memCh) n = 0;
  rig.link.SendCommand(cat::SelectChannel(n, rig.rigSpec.Memory()));
}

void StepUpDown(Rig& rig, Direction dir, uint16_t count, std::string_view countWord, bool quiet) {
  Console& con = rig.con;
  if (count == 0 && !countWord.empty()) {
    con.WriteLn(con.Msg(Message::UpDownUsage));
    return;
  }
  if (count > (rig.rigSpec.memCh + 1) / 2 && rig.state.Status().vfoFunction == 'M') {
    con.ShowWarning(con.Msg(Message::HalfMaxMemSteps));
    return;
  }
  if (count == 0) count = 1;
  uint32_t made = 0;
  while (made < count) {
    if (rig.state.Status().vfoFunction == 'M')
      StepMemory(rig, dir);
    else
      rig.link.SendCommand(cat::Step(dir == Direction::Up));
    ++made;
    if (con.PollKey() == PollResult::KeyAbort) break;
  }
  if (!quiet)
    con.WriteLn(" " + std::to_string(made) + con.Msg(Message::StepsUnder) + con.Msg(dir == Direction::Up ? Message::Up : Message::Down));
}

}  // namespace talvor

#include "app/DescriptionFile.h"

#include <algorithm>
#include <vector>

#include "app/DataFiles.h"
#include "base/TextLines.h"
#include "rig/Cat.h"
#include "rig/Frequency.h"

namespace talvor {

namespace {

constexpr std::string_view kInvalidKeyword = "Invalid keyword in RIGDEFS !";
constexpr std::string_view kInvalidValue = "Invalid value in RIGDEFS: ";
enum class LineResult { Next, Invalid, InvalidValue };

// The words a model field takes, each with what it sets.
template <typename T>
struct Choice {
  std::string_view word;
  T value;
};
constexpr Choice<FunctionSelect> kVfoSelect[] = {{"FN", FunctionSelect::Together},
                                                 {"FRFT", FunctionSelect::Apart}};
constexpr Choice<SplitControl> kSplit[] = {
    {"SP", SplitControl::Sp}, {"FRFT", SplitControl::Apart}, {"NONE", SplitControl::None}};
constexpr Choice<bool> kTransfer[] = {{"LOCK", false}, {"VFOA", true}};
constexpr Choice<bool> kYesNo[] = {{"NO", false}, {"YES", true}};
constexpr Choice<cat::MemoryLayout> kMemLayout[] = {{"FAMILY", cat::MemoryLayout::Family},
                                                    {"LATER", cat::MemoryLayout::Later},
                                                    {"NONE", cat::MemoryLayout::None}};
// A mode digit the model does not have.
constexpr std::string_view kNoMode = "-";
constexpr std::size_t kModeNameLength = 3;

template <typename T, std::size_t N>
bool Choose(const Choice<T> (&choices)[N], const std::string& word, T& out) {
  for (const Choice<T>& c : choices) {
    if (word == c.word) {
      out = c.value;
      return true;
    }
  }
  return false;
}

struct Reader {
  Console& con;
  const RigSpec& rigSpec;  // the receive range a value without a unit is checked against
  RigSpec& work;
  bool inside = false;
  bool printed = false;

  // A value in any unit (kHz without one) as a whole number of kHz; one of
  // 32 bits or more counts as 0.
  int32_t Number(const std::string& value, const std::string& extra) {
    const std::optional<int64_t> hz = ParseFrequency(value + extra, false, rigSpec);
    if (!hz) {
      con.WriteLn(con.Msg(Message::FrequencyOutOfRange));
      printed = true;
      return 0;
    }
    return *hz > INT32_MAX ? 0 : static_cast<int32_t>(*hz / 1000);
  }

  LineResult Take(std::string_view raw, const std::string& identity) {
    const std::string trimmed = TrimLeft(raw, kBlankTab);
    if (trimmed.empty() || trimmed[0] == '*') return LineResult::Next;
    const std::string line = UpperCase(trimmed);
    if (!inside) {
      inside = WordOf(line, 1, kBlankTab) == identity;
      return LineResult::Next;
    }
    const std::string keyword = WordOf(line, 1, kBlankTabEq);
    const std::string value = WordOf(line, 2, kBlankTabEq);
    const std::string extra = WordOf(line, 3, kBlankTabEq);
    // Values are converted only for the numeric keywords, so that the header of
    // the next block ("ID005 R-5000") is no number to complain about.
    if (keyword == "NAME") work.name = value.substr(0, 6);
    else if (keyword == "MINRXFREQ") work.minRxFreq = Number(value, extra);
    else if (keyword == "MAXRXFREQ") work.maxRxFreq = Number(value, extra);
    else if (keyword == "MINTXFREQ") work.minTxFreq = Number(value, extra);
    else if (keyword == "MEMCH") work.memCh = static_cast<uint8_t>(Number(value, extra) - 1);
    else if (keyword == "MEMBANKS") work.memBanks = static_cast<uint8_t>(Number(value, extra));
    else if (keyword == "MAXMODES") work.maxModes = static_cast<uint8_t>(Number(value, extra));
    else if (keyword == "DELAY") work.delay = static_cast<uint16_t>(Number(value, extra));
    else if (keyword == "VFOSELECT") return Chosen(Choose(kVfoSelect, value, work.functionSelect));
    else if (keyword == "SPLIT") return Chosen(Choose(kSplit, value, work.splitControl));
    else if (keyword == "TRANSFER") return Chosen(Choose(kTransfer, value, work.transferOnVfoA));
    else if (keyword == "NARROWCW") return Chosen(Choose(kYesNo, value, work.narrowCw));
    else if (keyword == "MEMLAYOUT") return Chosen(Choose(kMemLayout, value, work.memoryLayout));
    else if (keyword == "SPLITFROM") return SplitFrom(value);
    else if (keyword == "MODENAMES") return ModeNames(line);
    else if (keyword.starts_with("ID")) inside = false;
    else return LineResult::Invalid;
    return LineResult::Next;
  }

  static LineResult Chosen(bool taken) { return taken ? LineResult::Next : LineResult::InvalidValue; }

  // The first channel index that keeps transmit data; past the last channel
  // when none does.
  LineResult SplitFrom(const std::string& value) {
    const std::optional<int32_t> n = ParseNumber(value);
    if (!n || *n < 0 || *n > 256) return LineResult::InvalidValue;
    work.firstSplitChannel = *n;
    return LineResult::Next;
  }

  // The names of mode digits 1, 2, ... in order; "-" for a digit the model
  // does not have. Digits after the last name keep none.
  LineResult ModeNames(const std::string& line) {
    std::array<std::string, 10> names{"   "};
    for (std::size_t digit = 1; digit < names.size(); ++digit) {
      const std::string word = WordOf(line, static_cast<int>(digit) + 1, kBlankTabEq);
      if (word.empty()) break;
      if (word.size() > kModeNameLength) return LineResult::InvalidValue;
      if (word != kNoMode) names[digit] = PadOrCut(word, kModeNameLength);
    }
    if (!WordOf(line, static_cast<int>(names.size()) + 1, kBlankTabEq).empty()) return LineResult::InvalidValue;
    work.modeNames = names;
    return LineResult::Next;
  }
};

}  // namespace

bool ParseRigSpec(std::string_view bytes, const std::string& identity, Console& con, RigSpec& out) {
  RigSpec work;
  // A block that does not name the model's differences keeps the ones its
  // identity has always had.
  work.LearnIdentity(cat::IdentityDigits(identity));
  Reader reader{con, out, work};
  for (const std::string& line : TextLines(bytes)) {
    const LineResult result = reader.Take(line, identity);
    if (result == LineResult::Next) continue;
    if (result == LineResult::Invalid)
      con.WriteLn(kInvalidKeyword);
    else
      con.WriteLn(std::string(kInvalidValue) + TrimBoth(line, kBlankTab));
    // A block read only in part would leave limits that belong to no model.
    return true;
  }
  work.FitMemoryLayout();
  out = work;
  return reader.printed;
}

bool LoadRigSpec(const std::string& identity, Console& con, RigSpec& out) {
  // The whole directory, however long: a name cut short would find no file and
  // leave the defaults, which let TX key the rig anywhere.
  std::string name = DataFileDir(con, "TALVOR.ID") + "TALVOR";
  if (!con.ResolveFile(name, ".ID")) {  // it printed that the file doesn't exist
    out = RigSpec();
    out.LearnIdentity(cat::IdentityDigits(identity));
    return true;
  }
  const FileBytes file = con.fileReader->Read(name);
  if (!file.Ok()) {
    con.FileFailed(file.error, name);
    return false;
  }
  return ParseRigSpec(file.bytes, identity, con, out);
}

}  // namespace talvor

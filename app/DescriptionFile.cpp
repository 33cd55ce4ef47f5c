#include "app/DescriptionFile.h"

#include <algorithm>
#include <vector>

#include "app/DataFiles.h"
#include "base/TextLines.h"
#include "rig/Frequency.h"

namespace talvor {

namespace {

constexpr std::string_view kInvalidKeyword = "Invalid keyword in RIGDEFS !";
enum class LineResult { Next, Invalid };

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
    else if (keyword.starts_with("ID")) inside = false;
    else return LineResult::Invalid;
    return LineResult::Next;
  }
};

}  // namespace

bool ParseRigSpec(std::string_view bytes, const std::string& identity, Console& con, RigSpec& out) {
  RigSpec work;
  Reader reader{con, out, work};
  for (const std::string& line : TextLines(bytes)) {
    if (reader.Take(line, identity) == LineResult::Invalid) {
      con.WriteLn(kInvalidKeyword);
      // A block read only in part would leave limits that belong to no model.
      return true;
    }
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

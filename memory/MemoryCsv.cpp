// MEMORY PUT and MEMORY GET of a .CSV name: the channels in CHIRP's generic
// CSV. This family has no tones, no power levels and no tuning steps to set, so
// PUT writes CHIRP's defaults for them and GET ignores them.
#include "memory/MemoryCsv.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/TextLines.h"
#include "console/Files.h"
#include "rig/Frequency.h"
#include "memory/MemoryFile.h"
#include "memory/MemoryFileSteps.h"
#include "memory/ChannelNumber.h"
#include "rig/Modes.h"

namespace talvor {
namespace {

// A note's first characters name the channel on a radio's display.
constexpr std::size_t kNameLength = 8;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// What a field may hold in a warning before it is cut.
constexpr std::size_t kShownField = 20;
// A frequency past this many hertz reads as this: beyond every receive range.
constexpr int64_t kBeyondEveryRange = 1'000'000'000'000;

struct CsvMode {
  std::string_view name;
  char digit;
  // The mode taken where the model lacks `digit`; '0' for none.
  char otherwise = '0';
};
constexpr char kNarrowCw = '7';
// PUT writes the first name of a digit; GET reads each of them. CHIRP's modes
// that this family lacks stand with their nearest relative: the narrow and
// wide filters of a mode, the reversed sidebands of CW and FSK, and the data
// modes, which ride on USB whatever the band plan gives voice.
constexpr CsvMode kCsvModes[] = {
    {"LSB", '1'},  {"USB", '2'},  {"CW", '3'},          {"FM", '4'},          {"AM", '5'},
    {"RTTY", '6'}, {"NCW", kNarrowCw, '3'}, {"FSK", '6'}, {"CWR", kNarrowCw, '3'}, {"NCWR", kNarrowCw, '3'},
    {"NFM", '4'},  {"WFM", '4'},  {"NAM", '5'},         {"RTTYR", '6'},       {"FSKR", '6'},
    {"DIG", '2'},  {"PKT", '2'},
};

// Upper case of the ASCII letters only: the names of modes, columns and duplex.
std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Megahertz(int64_t hz) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(hz / 1'000'000),
                static_cast<long long>(hz % 1'000'000));
  return text;
}

std::string_view CsvModeName(char digit) {
  for (const CsvMode& m : kCsvModes)
    if (m.digit == digit) return m.name;
  return {};
}

// The description file counts the modes MODE TOGGLE steps through, which leaves
// out the narrow CW filter; the model's identity tells whether it has one.
bool ModeHeld(const RigSpec& rigSpec, char digit) {
  if (digit == kNarrowCw) return rigSpec.narrowCw;
  return digit >= '1' && digit - '0' <= rigSpec.maxModes;
}

// The digit of a CHIRP mode on this model: the mode itself or its nearest
// relative; '0' when the model has neither.
char CsvModeDigit(const RigSpec& rigSpec, std::string_view upperName) {
  for (const CsvMode& m : kCsvModes) {
    if (m.name != upperName) continue;
    if (ModeHeld(rigSpec, m.digit)) return m.digit;
    return m.otherwise != '0' && ModeHeld(rigSpec, m.otherwise) ? m.otherwise : '0';
  }
  return '0';
}

// kHz as MHz without the zeros after the point: 100 gives 0.1, 30000 gives 30.
std::string ShortMegahertz(int64_t khz) {
  std::string text = std::to_string(khz / 1000);
  if (const int64_t rest = khz % 1000; rest != 0) {
    std::string decimals = std::to_string(1000 + rest).substr(1);
    text += '.' + decimals.substr(0, decimals.find_last_not_of('0') + 1);
  }
  return text;
}

// A field's text on one line: its line breaks and TABs are blanks, as a note
// line of the store holds them.
std::string OneLine(std::string_view text) {
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line += c == '\r' || c == '\n' || c == '\t' ? ' ' : c;
  }
  return line;
}

// A channel's notes as one text: the lines lose the "\\" that runs them on
// in a memory file, and are joined by a blank; empty lines are left out.
std::string JoinedNote(const std::vector<std::string>& notes) {
  std::string joined;
  for (std::string_view line : notes) {
    if (line.ends_with('\\')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += line;
  }
  return joined;
}

// The Name of a note: its first characters, leading blanks removed, never
// ending inside a quoted word (a cut inside one stops before its quote).
std::string NameOfNote(std::string_view note) {
  std::string name = TrimLeft(note, " ").substr(0, kNameLength);
  if (std::count(name.begin(), name.end(), '"') % 2 != 0) name.resize(name.rfind('"'));
  return TrimRight(name, " ");
}

class CsvPutLayout : public PutLayout {
 public:
  explicit CsvPutLayout(ChannelNotes& notes) : notes_(notes) {}
  std::vector<std::string> Header() override { return {std::string(kCsvHeader)}; }
  std::vector<std::string> Channel(int index, const cat::MrAnswer& rx, const cat::MrAnswer* tx) override {
    return {CsvChannelRow(index, rx, tx, notes_.NotesOf(static_cast<uint8_t>(index)))};
  }
  std::vector<std::string> Trailer() override { return {}; }

 private:
  ChannelNotes& notes_;
};

}  // namespace

bool IsCsvName(std::string_view name) {
  const std::string_view base = name.substr(name.rfind('/') + 1);
  return base.size() > 4 && AsciiUpper(base.substr(base.size() - 4)) == ".CSV";
}

std::unique_ptr<PutLayout> CsvLayout(ChannelNotes& notes) { return std::make_unique<CsvPutLayout>(notes); }

std::string CsvChannelRow(int index, const cat::MrAnswer& rx, const cat::MrAnswer* tx,
                          const std::vector<std::string>& notes) {
  const int64_t rxHz = rx.hz;
  const bool split = tx != nullptr && tx->hz != 0 && tx->hz != rxHz;
  std::string_view mode = CsvModeName(rx.mode);
  // A mode digit without a name: the one GET would take for an empty Mode.
  if (mode.empty()) mode = CsvModeName(DefaultMode(rxHz));

  const std::string comment = JoinedNote(notes);
  const std::string name = NameOfNote(comment);
  return CsvLine({std::to_string(index), Cp437ToUtf8(name), Megahertz(rxHz), split ? "split" : "",
                  Megahertz(split ? tx->hz : 0), "", "88.5", "88.5", "023", "NN", std::string(mode),
                  "5.00", "", Cp437ToUtf8(comment), "", "", "", ""});
}

std::optional<int64_t> CsvMegahertz(std::string_view text) {
  text = TrimBlanks(text);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  int64_t hz = 0;
  for (const char c : whole) {
    if (c < '0' || c > '9') return std::nullopt;
    hz = std::min<int64_t>(hz * 10 + (c - '0'), kBeyondEveryRange);
  }
  int64_t scale = 1'000'000;
  int64_t below = 0;
  for (const char c : fraction) {
    if (c < '0' || c > '9') return std::nullopt;
    if (scale > 1) {
      scale /= 10;
      below += (c - '0') * scale;
    }
  }
  return std::min(hz * 1'000'000 + below, kBeyondEveryRange);
}

CsvGet::CsvGet(Channels& channels, const std::string& name, std::string_view bytes)
    : channels_(channels), rig_(channels.rig), con_(channels.rig.con), name_(name) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  // Read as UTF-8 when the bytes are, else as code page 437, as every text file.
  utf8_ = IsUtf8(bytes);
  records_ = SplitCsv(bytes);
}

bool CsvGet::CheckColumns() {
  if (!records_.empty()) {
    const std::vector<std::string>& header = records_.front().fields;
    for (int i = static_cast<int>(header.size()) - 1; i >= 0; --i) {
      const std::string column = AsciiUpper(TrimBlanks(header[static_cast<std::size_t>(i)]));
      // Counting down, so that the first of two columns of one name wins.
      if (column == "LOCATION") columns_.location = i;
      if (column == "NAME") columns_.name = i;
      if (column == "FREQUENCY") columns_.frequency = i;
      if (column == "DUPLEX") columns_.duplex = i;
      if (column == "OFFSET") columns_.offset = i;
      if (column == "MODE") columns_.mode = i;
      if (column == "COMMENT") columns_.comment = i;
    }
  }
  std::vector<std::string_view> missing;
  if (columns_.location < 0) missing.push_back("Location");
  if (columns_.frequency < 0) missing.push_back("Frequency");
  if (missing.empty()) return true;
  const std::string what = missing.size() == 1 ? std::string(missing[0]) + " column"
                                               : std::string(missing[0]) + " and " + std::string(missing[1]) + " columns";
  con_.ShowWarning("No " + what + " in " + ShownName(name_));
  return false;
}

bool CsvGet::Run() {
  bool aborted = false;
  MemoryFileState& files = channels_.files;
  for (std::size_t i = 1; i < records_.size() && !files.getAborted; ++i) {
    if (con_.PollKey() == PollResult::KeyAbort) aborted = files.getAborted = true;
    if (!Row(records_[i])) return false;
  }
  SummariseGet(con_, aborted, stored_, name_);
  // A memory file that included this one goes on after the last channel stored.
  MemoryFileState& state = channels_.files;
  if (highest_ >= 0) state.currentChannel = std::max(state.currentChannel, highest_ + 1);
  return true;
}

std::string CsvGet::Text(std::string_view field) const {
  return utf8_ ? Utf8ToCp437(field) : std::string(field);
}

std::string_view CsvGet::Field(const CsvRecord& record, int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= record.fields.size()) return {};
  return record.fields[static_cast<std::size_t>(column)];
}

void CsvGet::RowWarning(const CsvRecord& record, const std::string& text) {
  con_.ShowWarning("Line " + std::to_string(record.line) + ": " + text);
}

bool CsvGet::Row(const CsvRecord& record) {
  const RigSpec& rigSpec = rig_.rigSpec;
  const auto shown = [this](std::string_view field) { return Text(field.substr(0, kShownField)); };
  if (record.fault == CsvFault::UnclosedQuote) {
    RowWarning(record, "a quote is not closed");
    return true;
  }
  if (record.fault == CsvFault::TextAfterQuote) {
    RowWarning(record, "text after a closing quote");
    return true;
  }
  // A spreadsheet leaves rows of bare commas below its last channel.
  if (std::all_of(record.fields.begin(), record.fields.end(),
                  [](const std::string& f) { return TrimBlanks(f).empty(); }))
    return true;

  const std::string_view locationText = TrimBlanks(Field(record, columns_.location));
  const std::optional<int> location = ChannelNumber(locationText);
  if (locationText.empty()) {
    RowWarning(record, "no Location");
    return true;
  }
  if (!location) {
    RowWarning(record, "Location " + shown(locationText) + " is no channel number");
    return true;
  }
  const std::string_view frequencyText = TrimBlanks(Field(record, columns_.frequency));
  const std::optional<int64_t> hz = CsvMegahertz(frequencyText);
  if (frequencyText.empty()) {
    RowWarning(record, "no Frequency");
    return true;
  }
  if (!hz) {
    RowWarning(record, "Frequency " + shown(frequencyText) + " is no number");
    return true;
  }
  if (*location < 0) {
    RowWarning(record, "location " + std::to_string(*location) + " is below the first channel 0");
    return true;
  }
  if (*location > rigSpec.memCh) {
    RowWarning(record, "location " + std::to_string(*location) + " is beyond the last channel " +
                           std::to_string(rigSpec.memCh));
    return true;
  }
  if (!rigSpec.Receives(*hz)) {
    RowWarning(record, Megahertz(*hz) + " MHz is outside the receive range " + ShortMegahertz(rigSpec.minRxFreq) +
                           "-" + ShortMegahertz(rigSpec.maxRxFreq) + " MHz");
    return true;
  }
  const int channel = *location;

  const std::string_view modeText = TrimBlanks(Field(record, columns_.mode));
  char mode = DefaultMode(*hz);
  if (!modeText.empty()) {
    const char named = CsvModeDigit(rigSpec, AsciiUpper(modeText));
    if (named != '0') {
      mode = named;
    } else {
      RowWarning(record, "no mode " + shown(modeText) + " on this rig, " +
                             TrimRight(ModeName(mode), " ") + " from the band plan");
    }
  }

  // Receive and transmit frequency; a transmit frequency of its own only on a
  // channel that keeps one.
  const bool splitChannel = channel >= rigSpec.firstSplitChannel;
  std::optional<int64_t> txHz;
  const std::string_view duplexText = TrimBlanks(Field(record, columns_.duplex));
  const std::string duplex = AsciiUpper(duplexText);
  if (duplex == "SPLIT" || duplex == "+" || duplex == "-") {
    const std::string_view offsetText = TrimBlanks(Field(record, columns_.offset));
    const std::optional<int64_t> offset = CsvMegahertz(offsetText);
    std::optional<int64_t> tx;
    if (offset) tx = duplex == "SPLIT" ? *offset : duplex == "+" ? *hz + *offset : *hz - *offset;
    if (tx && *tx == *hz) {
      // No offset: a channel like any other.
    } else if (!splitChannel) {
      RowWarning(record, "channel " + std::to_string(channel) + " holds no split, receive frequency stored");
    } else if (!offset) {
      RowWarning(record, "Offset " + shown(offsetText) + " is no number, receive frequency stored");
    } else if (!rigSpec.Receives(*tx)) {
      RowWarning(record, "transmit frequency out of range, receive frequency stored");
    } else {
      txHz = tx;
    }
  } else if (!duplex.empty()) {
    RowWarning(record, "Duplex " + shown(duplexText) + " not held, receive frequency stored");
  }

  // The note: the Comment when it begins with the Name (as PUT writes them),
  // else the Name, a blank and the Comment; one line, cut as every note.
  const std::string_view nameField = Field(record, columns_.name);
  const std::string_view name = TrimBlanks(nameField);
  const std::string_view comment = Field(record, columns_.comment);
  std::string note(comment);
  if (!name.empty() && !TrimLeft(comment, kBlankTab).starts_with(name))
    note = comment.empty() ? std::string(name) : std::string(name) + " " + std::string(comment);
  const uint8_t index = static_cast<uint8_t>(channel);
  channels_.notes.RemoveChannel(index);
  const std::string text = Text(OneLine(note));
  if (!text.empty()) channels_.notes.Append(index, text);
  // Counted against the note as written: a "?" of its own is no loss.
  if (!lossWarned_ && std::count(text.begin(), text.end(), '?') > std::count(note.begin(), note.end(), '?')) {
    lossWarned_ = true;
    RowWarning(record, "characters that code page 437 lacks became \"?\" in the note");
  }

  if (!WriteChannelHalf(rig_, '0', channel, *hz, mode)) return false;
  // A channel that keeps transmit data gets it always, so that no earlier
  // transmit frequency outlives a row that names none.
  if (splitChannel && !WriteChannelHalf(rig_, '1', channel, txHz.value_or(*hz), mode)) return false;
  ++stored_;
  highest_ = std::max(highest_, channel);
  return true;
}

}  // namespace talvor

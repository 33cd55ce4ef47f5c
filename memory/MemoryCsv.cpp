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
constexpr std::string_view kNoteBreak = "\r\n";
// What a field may hold in a warning before it is cut.
constexpr std::size_t kShownField = 20;
// A frequency past this many hertz reads as this: beyond every receive range.
constexpr int64_t kBeyondEveryRange = 1'000'000'000'000;

struct CsvMode {
  std::string_view name;
  char digit;
};
// PUT writes the first name of a digit; GET reads each of them.
constexpr CsvMode kCsvModes[] = {{"LSB", '1'}, {"USB", '2'}, {"CW", '3'},  {"FM", '4'},
                                 {"AM", '5'},  {"RTTY", '6'}, {"NCW", '7'}, {"FSK", '6'}};
constexpr char kNarrowCw = '7';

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

char CsvModeDigit(std::string_view upperName) {
  for (const CsvMode& m : kCsvModes)
    if (m.name == upperName) return m.digit;
  return '0';
}

// The description file counts the modes MODE TOGGLE steps through, which leaves
// out the narrow CW filter; the model's identity tells whether it has one.
bool ModeHeld(const RigSpec& limits, char digit) {
  if (digit == kNarrowCw) return limits.narrowCw;
  return digit >= '1' && digit - '0' <= limits.maxModes;
}

// The lines of a note as a field holds them, empty lines left out.
std::vector<std::string_view> NoteLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    if (!line.empty()) lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

class CsvPutLayout : public PutLayout {
 public:
  explicit CsvPutLayout(ChannelNotes& notes) : notes_(notes) {}
  std::vector<std::string> Header() override { return {std::string(kCsvHeader)}; }
  std::vector<std::string> Channel(int index, const cat::MrAnswer& rx, const cat::MrAnswer* tx) override {
    std::vector<std::string> lines;
    const uint8_t channel = static_cast<uint8_t>(index);
    for (std::string note = notes_.FirstNote(channel); !note.empty(); note = notes_.NextNote()) lines.push_back(note);
    return {CsvChannelRow(index, rx, tx, lines)};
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

  std::string name;
  std::string comment;
  if (!notes.empty()) name = TrimRight(notes.front().substr(0, kNameLength), " ");
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (i > 0) comment += kNoteBreak;
    comment += notes[i];
  }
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
  for (std::size_t i = 1; i < records_.size() && !aborted; ++i) {
    if (con_.PollKey() == PollResult::KeyAbort) aborted = true;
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
  const RigSpec& limits = rig_.limits;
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
  // The warnings of a memory file's channel directive and data line.
  if (*location < 0 || *location > limits.memCh) {
    con_.ShowWarning(con_.Msg(Message::InvalidChannel) + shown(locationText));
    return true;
  }
  if (!limits.Receives(*hz)) {
    std::string line = Text(record.text.substr(0, kMaxText));
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    con_.WriteLn(con_.Msg(Message::FrequencyOutOfRange));
    con_.WriteLn(con_.Msg(Message::InvalidData) + line);
    return true;
  }
  const int channel = *location;

  const std::string_view modeText = TrimBlanks(Field(record, columns_.mode));
  char mode = DefaultMode(*hz);
  if (!modeText.empty()) {
    const char named = CsvModeDigit(AsciiUpper(modeText));
    if (named != '0' && ModeHeld(limits, named)) {
      mode = named;
    } else {
      RowWarning(record, "no mode " + shown(modeText) + " on this rig, " +
                             TrimRight(ModeName(mode), " ") + " from the band plan");
    }
  }

  // Receive and transmit frequency; a transmit frequency of its own only on a
  // channel that keeps one.
  const bool splitChannel = channel >= limits.firstSplitChannel;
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
    } else if (!limits.Receives(*tx)) {
      RowWarning(record, "transmit frequency out of range, receive frequency stored");
    } else {
      txHz = tx;
    }
  } else if (!duplex.empty()) {
    RowWarning(record, "Duplex " + shown(duplexText) + " not held, receive frequency stored");
  }

  // The note: Name, or Comment when Name is empty. A Comment that begins with
  // the Name, as PUT writes them, holds the whole note.
  const std::string_view nameField = Field(record, columns_.name);
  const std::string_view name = nameField.substr(0, nameField.find_last_not_of(" \t") + 1);
  const std::string_view comment = Field(record, columns_.comment);
  const std::string_view note = name.empty() || comment.starts_with(name) ? comment : name;
  const uint8_t index = static_cast<uint8_t>(channel);
  channels_.notes.RemoveChannel(index);
  for (const std::string_view line : NoteLines(note)) channels_.notes.Append(index, TabsToBlanks(Text(line)));

  if (!WriteChannelHalf(rig_, '0', channel, *hz, mode)) return false;
  // A channel that keeps transmit data gets it always, so that no earlier
  // transmit frequency outlives a row that names none.
  if (splitChannel && !WriteChannelHalf(rig_, '1', channel, txHz.value_or(*hz), mode)) return false;
  ++stored_;
  highest_ = std::max(highest_, channel);
  return true;
}

}  // namespace talvor

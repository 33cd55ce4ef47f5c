// MEMORY GET: the channels of a memory file, and of the files it includes,
// written into the transceiver.
#include <optional>
#include <vector>

#include "base/TextLines.h"
#include "console/Files.h"
#include "rig/Frequency.h"
#include "memory/MemoryCsv.h"
#include "memory/MemoryFile.h"
#include "memory/MemoryFileSteps.h"
#include "memory/MemoryTransfer.h"
#include "rig/Modes.h"

namespace talvor {
namespace {

constexpr std::string_view kDefaultExtension = ".MEM";
// A note is cut at this many characters of its own, after the ";" that
// starts it: the length a note line of the store has.
constexpr std::size_t kNoteLength = 67;
// Levels of GET, the typed one included: a chain of includes deeper than this
// is taken for a loop that the device and inode test cannot see.
constexpr int kMaxDepth = 16;
constexpr std::string_view kMissingInclude = "Couldn't include file, missing filename";
constexpr std::string_view kAlreadyIncluded = "File already included: ";
constexpr std::string_view kTooDeep = "Includes nested more than 16 deep";
// A split section that ends after its receive line.
constexpr std::string_view kNoTransmitLine = " has no transmit line, receive frequency stored for transmit";

// One level of GET for as long as it runs, also when the program ends inside
// it (in-process tests end it with an exception).
class Level {
 public:
  explicit Level(MemoryFileState& state) : state_(state) { ++state_.getDepth; }
  ~Level() {
    --state_.getDepth;
    if (reading_) state_.openFiles.pop_back();
  }
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;
  void Reading(const FileBytes& file) {
    state_.openFiles.emplace_back(file.device, file.inode);
    reading_ = true;
  }

 private:
  MemoryFileState& state_;
  bool reading_ = false;
};

// An include is looked up without the picker, whatever the prompt allows.
class PickerOff {
 public:
  explicit PickerOff(Console& con) : con_(con), saved_(con.pickerAllowed) { con_.pickerAllowed = false; }
  ~PickerOff() { con_.pickerAllowed = saved_; }
  PickerOff(const PickerOff&) = delete;
  PickerOff& operator=(const PickerOff&) = delete;

 private:
  Console& con_;
  bool saved_;
};

// What follows the first ";" of a data line, cut to the length of a note: the
// note is cut, not the line, so that a note that PUT writes behind its own
// data line comes back whole however long the line before it. Nothing when
// the line has no ";", so that a file written by PUT, read back, gives no
// notes for channels that had none.
std::string NoteOfDataLine(std::string_view trimmed) {
  const std::size_t semicolon = trimmed.find(';');
  return semicolon == std::string_view::npos ? std::string() : std::string(trimmed.substr(semicolon + 1, kNoteLength));
}

// A continuation line is taken as it stands; without ";" the whole of it is the note.
std::string NoteOfContinuation(std::string_view line) {
  const std::size_t semicolon = line.find(';');
  if (semicolon != std::string_view::npos) line.remove_prefix(semicolon + 1);
  return std::string(line.substr(0, kNoteLength));
}

// Lines that store nothing and ask for nothing: what may follow the last
// channel without being missed.
bool StoresNothing(const std::string& line) {
  const std::string trimmed = TrimLeft(TabsToBlanks(line), kBlankTab);
  return trimmed.empty() || trimmed[0] == '*';
}

std::string RightAligned(int n, std::size_t width) {
  std::string text = std::to_string(n);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// The same file, by whatever name, is being read at an outer level.
bool AlreadyOpen(const MemoryFileState& state, const FileBytes& file) {
  for (const auto& [device, inode] : state.openFiles)
    if (device == file.device && inode == file.inode) return true;
  return false;
}

class GetFile {
 public:
  GetFile(Channels& channels, const std::string& name, const FileBytes& file)
      : channels_(channels), rig_(channels.rig), con_(channels.rig.con), state_(channels.files), name_(name), lines_(TextLines(file.bytes)) {}

  // Steps through the lines until the file ends, the channels run out or
  // Ctrl-C; false when the program has ended meanwhile.
  bool Run();

 private:
  // False when the program has ended.
  bool Directive(const std::string& line);
  // A split section whose transmit line did not come before a directive, an
  // include or the end: the channel transmits where it receives, as a split
  // channel without a split does. False when the program has ended.
  bool EndSplitSection();
  // The warning when the channels ran out before the lines did.
  void ChannelsRanOut();
  // False when the program has ended inside the include.
  bool Include(const std::string& line);
  // False when the program has ended.
  bool DataLine(const std::string& line, const std::string& trimmed);

  Channels& channels_;
  Rig& rig_;
  Console& con_;
  MemoryFileState& state_;
  const std::string& name_;
  const std::vector<std::string> lines_;
  std::size_t next_ = 0;
  int stored_ = 0;
  bool splitTxNext_ = false;
  // The receive half of the split section in hand.
  int64_t rxHz_ = 0;
  char rxMode_ = '0';
};

// One level's reading of its file, whatever the layout: only the outermost
// level locks the panel, starts at channel 0 and refreshes the panel at its
// end. False when the program has ended meanwhile.
template <typename Reader>
bool Transfer(Channels& channels, const std::string& name, Reader& reader) {
  Rig& rig = channels.rig;
  const bool outermost = channels.files.getDepth == 1;
  if (outermost) BeginMemoryTransfer(rig);
  rig.con.WriteLn(" Getting memories from " + ShownName(name));
  if (outermost) {
    channels.files.currentChannel = 0;
    channels.files.getAborted = false;
    channels.files.channelsRanOut = false;
  }
  if (!reader.Run()) return false;
  if (outermost) {
    EndMemoryTransfer(rig);
    // The station line shows the notes as the store now holds them.
    rig.con.Tell(Reaction::PanelStale);
  }
  return true;
}

// Runs a file already read, at the level `level` stands for, in the layout
// its name calls for. False when the program has ended meanwhile.
bool RunLevel(Channels& channels, Level& level, const std::string& name, const FileBytes& file) {
  level.Reading(file);
  if (IsCsvName(name)) {
    CsvGet csv(channels, name, file.bytes);
    // A file without the columns GET needs stores nothing, and nothing is sent.
    if (!csv.CheckColumns()) return true;
    return Transfer(channels, name, csv);
  }
  GetFile get(channels, name, file);
  return Transfer(channels, name, get);
}

bool GetFile::Run() {
  // Ctrl-C seen by this level, which alone says so; every level stops on it.
  bool aborted = false;
  while (next_ < lines_.size() && !state_.getAborted) {
    if (state_.currentChannel > rig_.rigSpec.memCh) {
      ChannelsRanOut();
      break;
    }
    if (con_.PollKey() == PollResult::KeyAbort) aborted = state_.getAborted = true;
    const std::string trimmed = TrimLeft(TabsToBlanks(lines_[next_++]), kBlankTab);
    const std::string line = UpperCase(trimmed);
    if (line.empty() || line[0] == '*') continue;
    if (line[0] == ':') {
      if (!Directive(line)) return false;
    } else if (line.starts_with("$I")) {
      if (!EndSplitSection() || !Include(line)) return false;
    } else if (!DataLine(line, trimmed)) {
      return false;
    }
  }
  // A section cut short by Ctrl-C stays as far as it came.
  if (!state_.getAborted && !EndSplitSection()) return false;
  SummariseGet(con_, aborted, stored_, name_);
  return true;
}

bool GetFile::EndSplitSection() {
  if (!splitTxNext_) return true;
  const int channel = state_.currentChannel;
  con_.ShowWarning("Channel " + std::to_string(channel) + std::string(kNoTransmitLine));
  if (!WriteChannelHalf(rig_, '1', channel, rxHz_, rxMode_)) return false;
  splitTxNext_ = false;
  ++state_.currentChannel;
  ++stored_;
  return true;
}

void GetFile::ChannelsRanOut() {
  std::size_t first = next_;
  while (first < lines_.size() && StoresNothing(lines_[first])) ++first;
  if (first == lines_.size() || state_.channelsRanOut) return;
  state_.channelsRanOut = true;
  con_.ShowWarning(ShownName(name_) + " line " + std::to_string(first + 1) +
                   " and after not stored: the last channel is " + std::to_string(rig_.rigSpec.memCh));
}

bool GetFile::Directive(const std::string& line) {
  const std::string word = WordOf(line, 1, kBlankTab);
  const int32_t n = ParseNumber(std::string_view(word).substr(1)).value_or(0);
  // A directive ends the split section before it, whether it moves or not.
  if (!EndSplitSection()) return false;
  if (n < state_.currentChannel || n > rig_.rigSpec.memCh) {
    con_.ShowWarning(con_.Msg(Message::InvalidChannel) + word);
    return true;
  }
  state_.currentChannel = n;
  return true;
}

bool GetFile::Include(const std::string& line) {
  std::string name = WordOf(line, 2, kBlankTab);
  if (name.empty()) {
    con_.ShowWarning(kMissingInclude);
    return true;
  }
  if (state_.getDepth >= kMaxDepth) {
    con_.ShowWarning(kTooDeep);
    return true;
  }
  Level level(state_);
  {
    PickerOff noPicker(con_);
    // A missing name or a pattern only prints " File ... doesn't exist".
    if (!con_.ResolveFile(name, kDefaultExtension)) return true;
  }
  const FileBytes file = con_.fileReader->Read(name);
  if (!file.Ok()) {
    con_.FileFailed(file.error, name);
    return false;
  }
  if (AlreadyOpen(state_, file)) {
    con_.ShowWarning(std::string(kAlreadyIncluded) + ShownName(name));
    return true;
  }
  con_.WriteLn("  Including file " + ShownName(name));
  if (!RunLevel(channels_, level, name, file)) return false;
  con_.WriteLn();
  return true;
}

bool GetFile::DataLine(const std::string& line, const std::string& trimmed) {
  const std::optional<int64_t> hz = ParseFrequency(WordOf(line, 1, kBlankTab), true, rig_.rigSpec);
  if (!hz) {
    con_.WriteLn(con_.Msg(Message::FrequencyOutOfRange));
    con_.WriteLn(con_.Msg(Message::InvalidData) + line);
    // A transmit half that cannot be read (PUT writes an empty one as such a
    // line) still ends its pair: the channel keeps its receive data, and the
    // next data line goes to the next channel, not half a pair off.
    if (splitTxNext_) {
      splitTxNext_ = false;
      ++state_.currentChannel;
      ++stored_;
    }
    return true;
  }
  const int channel = state_.currentChannel;
  const uint8_t index = static_cast<uint8_t>(channel);

  // The receive line starts the channel and replaces every note it had; the
  // transmit line adds its own only when it has one, so that a note written on
  // the receive line stays.
  std::string note = NoteOfDataLine(trimmed);
  bool noted = false;
  if (!splitTxNext_) {
    channels_.notes.RemoveChannel(index);
    channels_.notes.Append(index, note);
    noted = true;
  } else if (!note.empty()) {
    channels_.notes.Append(index, note);
    noted = true;
  }
  while (noted && note.ends_with('\\') && next_ < lines_.size()) {
    note = NoteOfContinuation(lines_[next_++]);
    channels_.notes.Append(index, note);
  }

  char mode = ParseMode(WordOf(line, 2, kBlankTab));
  if (mode == '0') mode = DefaultMode(*hz);
  const std::string name = channels_.notes.FirstNote(index);
  if (!WriteChannelHalf(rig_, splitTxNext_ ? '1' : '0', channel, *hz, mode, name)) return false;
  if (!splitTxNext_) {
    rxHz_ = *hz;
    rxMode_ = mode;
  }
  if (channel >= rig_.rigSpec.firstSplitChannel) splitTxNext_ = !splitTxNext_;
  if (!splitTxNext_) {
    ++state_.currentChannel;
    ++stored_;
  }
  return true;
}

}  // namespace

bool WriteChannelHalf(Rig& rig, char half, int channel, int64_t hz, char mode, std::string_view name) {
  rig.link.SendCommand(cat::WriteMemory(half, channel, hz, mode, rig.rigSpec.Memory(), name));
  // Only settings go out: a send that does not get out (the line held off)
  // would cost its time-out on every channel that follows.
  if (rig.link.LinkFailed()) {
    rig.con.ExitProgram(kNoResponseExit);
    return false;
  }
  rig.con.Write(" Getting Ch. " + RightAligned(channel, 2) + "\r");
  return true;
}

void SummariseGet(Console& con, bool aborted, int stored, const std::string& name) {
  if (aborted) {
    con.WriteLn();
    con.WriteLn(" MEMORY GET aborted by ^C");
  }
  con.WriteLn();
  con.WriteLn(" Stored " + std::to_string(stored) + " records from " + ShownName(name) + " to memory");
}

void MemoryGet(Channels& channels, const CommandLine& cmd) {
  Rig& rig = channels.rig;
  Level level(channels.files);
  std::string name = cmd.param2;
  if (!rig.con.ResolveFile(name, kDefaultExtension)) return;
  const FileBytes file = rig.con.fileReader->Read(name);
  if (!file.Ok()) {
    rig.con.FileFailed(file.error, name);
    return;
  }
  RunLevel(channels, level, name, file);
}

}  // namespace talvor

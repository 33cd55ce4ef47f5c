#pragma once
// Memory channels in CHIRP's generic CSV, the layout in which channel lists
// travel between hams, repeater directories and memory editors.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Csv.h"
#include "memory/Channels.h"
#include "rig/Cat.h"

namespace talvor {

// The columns PUT writes, in CHIRP's order.
inline constexpr std::string_view kCsvHeader =
    "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,Mode,TStep,Skip,"
    "Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE";

// The row PUT writes for a filled channel, without its line end. `tx` is the
// transmit half of a channel that keeps one; the channel is a split channel
// when it is filled and differs from the receive half in its frequency.
// `notes` are the channel's note lines in code page 437.
std::string CsvChannelRow(int index, const cat::MrAnswer& rx, const cat::MrAnswer* tx,
                          const std::vector<std::string>& notes);

// Hertz of a CSV frequency in MHz: digits, optionally "." and more digits, blanks
// around it allowed; digits below the hertz are dropped. Nothing for any other text.
std::optional<int64_t> CsvMegahertz(std::string_view text);

// One CSV file as GET reads it.
class CsvGet {
 public:
  CsvGet(Channels& channels, const std::string& name, std::string_view bytes);
  // Whether the header names the Location and Frequency columns; when not, a
  // warning names the file and what it lacks, and nothing is to be stored.
  bool CheckColumns();
  // Stores every row that reads, until the rows end or Ctrl-C; false when the
  // program has ended meanwhile.
  bool Run();

 private:
  struct Columns {
    int location = -1, name = -1, frequency = -1, duplex = -1, offset = -1, mode = -1, comment = -1;
  };
  // False when the program has ended.
  bool Row(const CsvRecord& record);
  // The text of a field as the program shows and keeps it (code page 437).
  std::string Text(std::string_view field) const;
  std::string_view Field(const CsvRecord& record, int column) const;
  void RowWarning(const CsvRecord& record, const std::string& text);

  Channels& channels_;
  Rig& rig_;
  Console& con_;
  const std::string& name_;
  std::vector<CsvRecord> records_;
  bool utf8_;
  Columns columns_;
  int stored_ = 0;
  int highest_ = -1;  // the highest channel stored
  // A note's characters became "?": said once, for the first row.
  bool lossWarned_ = false;
};

}  // namespace talvor

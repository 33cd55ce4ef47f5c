#pragma once
// HELP and ??: a framed window over the screen with a grid of the help file's
// topics and a page of text for the topic chosen. The help file is read from
// its start for every list and every search, so it can be edited while the
// program runs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/Console.h"
#include "screen/ColorScheme.h"

namespace talvor {

// The five Help elements of the scheme. The border is handed over with the
// others but the frame is drawn in text on back, as the window's text is.
struct HelpColors {
  uint8_t back = 3, border = 0, text = 0, barBack = 1, barText = 14;
};
HelpColors HelpColorsOf(const ColorScheme& scheme);

// At most this many topics are listed; a topic typed after HELP is found
// anywhere in the file.
inline constexpr std::size_t kMaxTopics = 200;
// A name is kept this long for the list, and an entry chosen from the list is
// searched with its first kChosenTopic characters.
inline constexpr std::size_t kTopicNameLength = 16;
inline constexpr std::size_t kChosenTopic = 11;
// Every help line is cut to this length: the 68th column of the text area is
// its last, and writing it moves the cursor to the next row (on the bottom row
// the area would scroll), so a longer line would take two rows.
inline constexpr std::size_t kHelpLineLength = 67;

// The names of the first kMaxTopics topic lines of the file (lines that begin
// with "&" once their tabs are expanded), each the first word after the "&",
// cut to kTopicNameLength, in file order.
std::vector<std::string> TopicIndex(const std::vector<std::string>& lines);
// The index of the first line that begins with "&" immediately followed by
// `topic` (case distinct, tabs as written): the topic works as a prefix.
std::optional<std::size_t> FindTopic(const std::vector<std::string>& lines, std::string_view topic);
// The page of `topic`: its topic line without the "&" (tabs as written), then
// every line up to the next topic line or the end of the file, tabs expanded;
// every line cut to kHelpLineLength. Empty when no topic line is found.
std::vector<std::string> TopicText(const std::vector<std::string>& lines, std::string_view topic);

// Runs the viewer with its window at column x, row y (72 by 20 cells) on the
// help file `fileName`, found on disk without regard to case; `topic` (upper-
// cased here) is shown first when it is not empty. Returns when the viewer
// closes: Esc on the topic list, a missing or unreadable help file, or a file
// without topic lines.
void HelpViewer(Console& con, int x, int y, const std::string& fileName, std::string topic,
                const HelpColors& colors);

// HELP [topic] and ?? [topic]: the viewer at column 3, row 3 on the program's
// help file, in the scheme's Help colours.
void CmdHelp(Console& con, const CommandLine& cmd);

}  // namespace talvor

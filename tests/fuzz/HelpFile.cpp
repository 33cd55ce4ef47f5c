// The help file's topic list and topic search on arbitrary bytes. The input is
// the topic typed after HELP, up to the first NUL, then the file's bytes, read
// into lines as the viewer reads them. At most kMaxTopics topics are listed,
// each name within kTopicNameLength; every line of a page is within
// kHelpLineLength and holds no CR or LF (either would break the page's rows);
// the page begins with the topic line that FindTopic names.
#include <string>
#include <vector>

#include "base/TextLines.h"
#include "console/HelpViewer.h"
#include "fuzz/FuzzSupport.h"

namespace {

using talvor::fuzz::Shown;

void CheckPage(const std::vector<std::string>& lines, std::string_view topic) {
  const std::vector<std::string> page = talvor::TopicText(lines, topic);
  const std::optional<std::size_t> found = talvor::FindTopic(lines, topic);
  FUZZ_CHECK(page.empty() == !found.has_value(), "topic " + Shown(topic));
  if (!found) return;
  const std::string& head = lines[*found];
  FUZZ_CHECK(head.starts_with('&') && std::string_view(head).substr(1).starts_with(topic),
             "topic " + Shown(topic) + " found at " + Shown(head));
  // The topic line as the page shows it: a byte that would move the cursor
  // (a glyph that reads as CR or LF) stands as "?".
  std::string shownHead = head.substr(1, talvor::kHelpLineLength);
  for (char& c : shownHead)
    if (c == '\r' || c == '\n') c = '?';
  FUZZ_CHECK(page[0] == shownHead, Shown(page[0]));
  for (const std::string& line : page) {
    FUZZ_CHECK(line.size() <= talvor::kHelpLineLength, Shown(line));
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos,
               "topic " + Shown(topic) + " shows " + Shown(line));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  talvor::fuzz::Input in(data, size);
  const std::string topic(in.Until('\0'));
  const std::vector<std::string> lines = talvor::TextLines(in.Rest());

  const std::vector<std::string> names = talvor::TopicIndex(lines);
  FUZZ_CHECK(names.size() <= talvor::kMaxTopics, std::to_string(names.size()) + " topics");
  for (const std::string& name : names) {
    FUZZ_CHECK(name.size() <= talvor::kTopicNameLength, Shown(name));
    FUZZ_CHECK(name.find_first_of(" \t\r\n") == std::string::npos, Shown(name));
  }

  CheckPage(lines, topic);
  // An entry chosen from the list is searched with its first kChosenTopic
  // characters.
  for (std::size_t i = 0; i < names.size() && i < 8; ++i)
    CheckPage(lines, std::string_view(names[i]).substr(0, talvor::kChosenTopic));
  return 0;
}

#include "console/ShellCommands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/TextLines.h"
#include "console/Files.h"

namespace talvor {
namespace {

constexpr std::string_view kPressAnyKey = "Press any key to continue...";
constexpr std::string_view kMemoryBanner = "Approximate memory available: ";
// Linux shells know no EXIT command; "exit" is what they take.
constexpr std::string_view kReturnBanner = "Type exit to return to program...";
constexpr std::string_view kCouldNotStart = "Dos error";
constexpr const char* kDefaultProcessor = "/bin/sh";
constexpr const char* kMemInfo = "/proc/meminfo";

// The kilobytes of a /proc/meminfo field ("MemAvailable:   812344 kB").
std::optional<long long> MemInfoField(const std::string& text, std::string_view field) {
  for (const std::string& line : TextLines(text)) {
    if (!line.starts_with(field) || line.size() <= field.size() || line[field.size()] != ':')
      continue;
    const char* digits = line.c_str() + field.size() + 1;
    char* end = nullptr;
    const long long kb = std::strtoll(digits, &end, 10);
    if (end != digits && kb >= 0) return kb;
  }
  return std::nullopt;
}

// What programs started now can have: MemAvailable, or MemFree on a kernel
// before 3.14 that does not estimate it; 0 when neither can be read.
long long AvailableKilobytes(FileReader& files) {
  const FileBytes info = files.Read(kMemInfo);
  if (!info.Ok()) return 0;
  if (auto kb = MemInfoField(info.bytes, "MemAvailable")) return *kb;
  return MemInfoField(info.bytes, "MemFree").value_or(0);
}

// The bytes of arguments one program may be given: the system's limit, which
// the environment it inherits counts against, with half of it left spare.
std::size_t ArgumentRoom() {
  constexpr std::size_t kLeast = 32 * 1024;
  const long limit = ::sysconf(_SC_ARG_MAX);
  std::size_t room = limit > 0 ? static_cast<std::size_t>(limit) / 2 : kLeast;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::size_t bytes = std::char_traits<char>::length(*e) + 1 + sizeof(char*);
    room = room > bytes ? room - bytes : 0;
  }
  return std::max(room, kLeast);
}

// `head` followed by `names`, in as few argument vectors as the room allows,
// each with one name at least.
std::vector<std::vector<std::string>> InBatches(const std::vector<std::string>& head,
                                                const std::vector<std::string>& names) {
  const auto cost = [](const std::string& a) { return a.size() + 1 + sizeof(char*); };
  std::size_t headCost = 0;
  for (const std::string& a : head) headCost += cost(a);
  const std::size_t room = ArgumentRoom();
  std::vector<std::vector<std::string>> batches;
  std::size_t used = 0;
  for (const std::string& name : names) {
    if (batches.empty() || (batches.back().size() > head.size() && used + cost(name) > room)) {
      batches.push_back(head);
      used = headCost;
    }
    batches.back().push_back(name);
    used += cost(name);
  }
  return batches;
}

}  // namespace

int RunOutside(Console& con, const std::vector<std::string>& argv,
               const std::vector<std::string>& banner, bool keyWait) {
  return RunOutside(con, std::vector<std::vector<std::string>>{argv}, banner, keyWait);
}

int RunOutside(Console& con, const std::vector<std::vector<std::string>>& argvs,
               const std::vector<std::string>& banner, bool keyWait) {
  con.UseWholeScreen();
  LendableDisplay* terminal = con.Terminal();
  if (terminal) {
    terminal->Restore();
    terminal->ClearOutside();
    for (const std::string& line : banner) terminal->WriteOutside(line + "\n");
  }
  int result = 0;
  for (const std::vector<std::string>& argv : argvs) {
    result = con.programRunner->Run(argv);
    // A signal's status is above 128: the user stopped the listing.
    if (result < 0 || result > 128) break;
  }
  const bool started = result >= 0;
  if (terminal) {
    if (keyWait || !started) {
      terminal->WriteOutside("\n" + std::string(kPressAnyKey));
      terminal->WaitKeyOutside();
      // The normal screen keeps its last line closed, for whatever follows on
      // it when the program ends.
      terminal->WriteOutside("\n");
    }
    terminal->Resume();
  }
  if (con.panel) con.panel->IdleTimer().StartTimer();
  if (con.PanelShown()) con.panel->Redraw();
  // After the redraw, which clears the screen: the warning stays in sight.
  if (!started) con.ShowWarning(kCouldNotStart);
  return result;
}

std::string CommandProcessor() {
  const char* shell = std::getenv("SHELL");
  return shell && *shell ? shell : kDefaultProcessor;
}

int RunCommand(Console& con, std::string_view text) {
  if (text.empty()) {
    const std::vector<std::string> banner = {
        std::string(kMemoryBanner) + std::to_string(AvailableKilobytes(*con.fileReader)) + "K",
        std::string(kReturnBanner)};
    return RunOutside(con, {CommandProcessor()}, banner, false);
  }
  return RunOutside(con, {CommandProcessor(), "-c", Cp437ToLocale(text)}, {}, true);
}

void CmdShell(Console& con, const CommandLine& cmd) {
  RunCommand(con, TrimRight(DropFirstWord(cmd.typed, kBlankTab), kBlankTab));
}

void CmdDir(Console& con, const CommandLine& cmd) {
  // The path in the case typed: names on Linux are case sensitive, and what is
  // not found goes to ls as the user wrote it.
  const std::string typed = WordOf(cmd.typed, 2, kBlankTab);
  const std::string path = ExpandName(typed.empty() ? std::string(".") : typed);
  const NameCodec codec = NameCodec::FromLocale();
  // ls runs in the same directory, so the name as typed means the same there.
  const std::string asTyped = typed.empty() ? std::string(".") : codec.ToDisk(typed);
  if (HasWildcards(NamePart(path) + ExtensionPart(path))) {
    std::vector<std::string> matches = MatchingNames(path);
    if (matches.empty()) matches.push_back(asTyped);
    RunOutside(con, InBatches({"ls", "-ld", "--"}, matches), {}, true);
  } else {
    const std::optional<std::string> found = FindPath(path, codec);
    RunOutside(con, std::vector<std::string>{"ls", "-l", "--", found ? *found : asTyped}, {}, true);
  }
}

}  // namespace talvor

#include "console/ShellCommands.h"

#include <cstdlib>
#include <optional>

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

}  // namespace

int RunOutside(Console& con, const std::vector<std::string>& argv,
               const std::vector<std::string>& banner, bool keyWait) {
  con.UseWholeScreen();
  LendableDisplay* terminal = con.terminal;
  if (terminal) {
    terminal->Restore();
    terminal->ClearOutside();
    for (const std::string& line : banner) terminal->WriteOutside(line + "\n");
  }
  const int result = con.programRunner->Run(argv);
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
  std::vector<std::string> argv{"ls", "-l", "--"};
  if (HasWildcards(NamePart(path) + ExtensionPart(path))) {
    std::vector<std::string> matches = MatchingNames(path);
    argv[1] = "-ld";
    if (matches.empty()) matches.push_back(asTyped);
    argv.insert(argv.end(), matches.begin(), matches.end());
  } else {
    const std::optional<std::string> found = FindPath(path, codec);
    argv.push_back(found ? *found : asTyped);
  }
  RunOutside(con, argv, {}, true);
}

}  // namespace talvor

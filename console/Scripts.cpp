#include "console/Scripts.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Text.h"
#include "base/TextLines.h"
#include "console/Console.h"
#include "console/Files.h"

namespace talvor {
namespace {

constexpr int kTabStop = 8;
constexpr int64_t kNsPerMs = 1'000'000;
constexpr uint32_t kWaitMask = 0xFFFF;

constexpr std::string_view kAlreadyRunning = "Script already running: ";
constexpr std::string_view kTooDeep = "Scripts nested more than 16 deep";
constexpr std::string_view kAborted = " RUN aborted by ^C";

// One level of nesting for as long as its lines run, however RUN is left (the
// exit chain of a test ends the program with a throw).
class Level {
 public:
  Level(ScriptNesting& nesting, const FileBytes& file) : nesting_(nesting) {
    nesting_.running.push_back(FileBytes::Of({}, file.device, file.inode));
  }
  ~Level() {
    nesting_.running.pop_back();
    if (nesting_.running.empty()) nesting_.stopped = false;
  }
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

 private:
  ScriptNesting& nesting_;
};

}  // namespace

void CmdRun(Console& con, const CommandLine& cmd) {
  ScriptNesting& nesting = con.scripts;
  if (nesting.running.size() >= ScriptNesting::kMaxDepth) {
    con.ShowWarning(kTooDeep);
    return;
  }
  std::string name = cmd.param1;
  if (!con.ResolveFile(name, ".RUN")) return;
  const FileBytes file = con.fileReader->Read(name);
  if (!file.Ok()) {
    con.FileFailed(file.error, name);
    return;
  }
  for (const FileBytes& outer : nesting.running) {
    if (outer.SameFile(file)) {
      con.ShowWarning(std::string(kAlreadyRunning) + ShownName(name));
      return;
    }
  }

  const std::vector<std::string> lines = TextLines(file.bytes);
  const Level level(nesting, file);
  for (const std::string& read : lines) {
    if (read.empty()) continue;
    const std::string line = ExpandTabs(read, kTabStop);
    con.WriteLn(con.Msg(Message::RunEcho) + line);
    // A Ctrl-C that a command of this line took for itself (WAIT, a memory
    // listing) stops the script as well: the user meant all of it.
    const uint64_t abortsBefore = con.abortKeysPolled;
    con.Dispatch(line);
    if (con.PanelShown()) con.panel->Refresh();
    if (nesting.stopped) break;  // an inner script has stopped and said so
    // Only a Ctrl-C is taken here; what else was typed meanwhile waits for
    // the prompt.
    con.TakeAbortKey();
    if (con.abortKeysPolled != abortsBefore) {
      con.WriteLn(kAborted);
      nesting.stopped = true;
      break;
    }
  }
}

void CmdWait(Console& con, const CommandLine& cmd) {
  const uint32_t ms = static_cast<uint32_t>(ParseNumber(cmd.param1).value_or(0)) & kWaitMask;
  if (ms == 0) return;
  const int64_t deadline = con.clock.NowNs() + static_cast<int64_t>(ms) * kNsPerMs;
  // Each key that comes wakes the wait; a Ctrl-C among the waiting keys ends
  // it, and every other key is left waiting, in order, for the prompt.
  do {
    if (con.TakeAbortKey()) return;
  } while (con.keys.WaitNewKey(deadline));
}

}  // namespace talvor

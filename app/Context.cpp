#include "app/Context.h"

#include "app/CommandTable.h"
#include "app/DataFiles.h"
#include "app/DescriptionFile.h"
#include "app/ExitChain.h"
#include "console/FilePicker.h"
#include "rig/FrequencyCommands.h"
#include "rig/Modes.h"
#include "rig/Cat.h"
#include "rig/StatusView.h"

namespace talvor {
namespace {

// Why the connection test failed, after the device's name under message 101.
constexpr const char kDeviceGone[] = ": the device went away";
constexpr const char kHeldOff[] =
    ": the send was held off by CTS; a cable without handshake lines needs TALVOR_HANDSHAKE=off";
constexpr const char kNotSent[] = ": the send did not go out";

std::string NoAnswer(int baud) {
  return ": no answer; is the transceiver switched on and set to " + std::to_string(baud) +
         " baud?";
}

// The lines start-up printed into the screen model, as plain text.
std::string TakePrintedLines(TextScreen& screen) {
  std::string text;
  int last = screen.CursorRow() - (screen.CursorColumn() == 1 ? 1 : 0);
  for (int row = 1; row <= last; ++row) {
    std::string line = screen.RowText(row);
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  screen.ClrScr();
  return text;
}

}  // namespace

Context::Context(Clock& clock, SerialPort& port, Keyboard& keys)
    : clock(clock),
      link(port, clock),
      con(screen, keys, clock),
      rig(link, con),
      dispatcher(con, BuildCommandTable(*this)) {
  con.services = this;
  con.panel = &panel;
}

bool Context::Dispatch(std::string_view line) {
  dispatcher.Dispatch(line);
  return true;
}

std::optional<bool> Context::PickFile(std::string& name) { return ChooseFile(con, name); }

bool Context::TuningKey(uint8_t scan) {
  talvor::TuningKey(rig, scan);
  return true;
}

void Context::SendVoice() { talvor::SendVoice(rig); }

void Context::SleepUntil(int64_t deadlineNs) {
  if (run) {
    run->SleepUntil(deadlineNs);
  } else {
    SleepPlainly(clock, deadlineNs);
  }
}

void Context::ExitProgram(int code) {
  if (run) run->ExitProgram(code);
}

void Context::FileFailed(int error, const std::string& diskName) {
  if (run) run->FileFailed(error, diskName);
}

int Context::TerminalRows() { return run ? run->TerminalRows() : 0; }

LendableDisplay* Context::Terminal() { return run ? run->Terminal() : nullptr; }

void Context::ServeWaiting() {
  if (run) run->ServeWaiting();
}

void Context::Repaint() {
  if (run) run->Repaint();
}

void Context::BeforePrompt() {
  if (run) run->BeforePrompt();
}

StartupResult Context::StartUp(const std::string& device, bool handshake,
                               const StartupHooks& startup, int baud) {
  auto print = [&startup](const std::string& line) {
    if (startup.printLine) startup.printLine(line);
  };

  // Is anybody there? A device that vanishes here is reported as a silent one,
  // by start-up itself: the exit chain does not print yet.
  print(MessageText(Message::TestingConnection));
  bool answered = link.Query("", rig.lastAnswer);
  // Many of today's rigs and kits answer only the commands they know: one that
  // lets the empty command go unanswered is asked for its identity once.
  if (!answered && !link.port().Vanished() && link.LastFailure() == Exchange::Failure::Receive)
    answered = link.Query(cat::ReadIdentity(), rig.lastAnswer);
  if (!answered || link.port().Vanished()) {
    print(MessageText(Message::NoResponse));
    std::string reason = NoAnswer(baud);
    if (link.port().Vanished()) {
      reason = kDeviceGone;
    } else if (link.LastFailure() == Exchange::Failure::Send) {
      // Only the handshake can hold a send off; without it the device is at fault.
      reason = handshake ? kHeldOff : kNotSent;
    }
    print(" " + TerminalName(device, kShownNameLength) + reason);
    return StartupResult::NoConnection;
  }
  if (startup.connected) startup.connected();

  // The identity; a failure keeps the connection test's answer, and the
  // description file is searched for that.
  link.Query(cat::ReadIdentity(), rig.lastAnswer);
  // A missing description file is only reported: no picker before the loop.
  con.pickerAllowed = false;
  if (LoadRigSpec(rig.lastAnswer, con, rig.rigSpec)) {
    // Printed into the screen model, which nobody sees yet: out as plain lines
    // now, in the terminal's own encoding, and kept to be shown again under the
    // banner.
    startupNotice = TakePrintedLines(screen);
    for (std::size_t at = 0; at < startupNotice.size();) {
      std::size_t end = startupNotice.find('\n', at);
      if (end == std::string::npos) end = startupNotice.size();
      print(TerminalText(startupNotice.substr(at, end - at)));
      at = end + 1;
    }
  }
  link.SetDelay(rig.rigSpec.delay);
  // The description file learnt the identity with its block; limits it left
  // as they were (a block it stopped reading in) still learn it.
  if (const std::string digits = cat::IdentityDigits(rig.lastAnswer); rig.rigSpec.idDigits != digits)
    rig.rigSpec.LearnIdentity(digits);
  // The status is polled; reports the rig sends by itself would only get in
  // the way of the answers.
  link.SendCommand(cat::AutoInformationOff());
  return StartupResult::Connected;
}

void Context::RunStartupScript() {
  CommandLine script;
  script.command = "RUN";
  script.param1 = DataFileDir(con, "TALVOR.RUN") + "TALVOR";
  script.typed = "RUN " + script.param1;
  script.line = UpperCase(script.typed);
  dispatcher.Dispatch(script);
}

}  // namespace talvor

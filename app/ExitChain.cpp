#include "app/ExitChain.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "base/Messages.h"
#include "base/TextLines.h"
#include "console/Files.h"
#include "link/CatTrace.h"
#include "link/Exchange.h"
#include "link/SerialPort.h"
#include "rig/Rig.h"
#include "screen/Terminal.h"

namespace talvor {
namespace {

void WriteLine(const std::string& text) {
  std::string line = text + "\n";
  std::fflush(stdout);
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n <= 0) return;  // the terminal may already be gone
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

std::string FinalMessage(int code) {
  switch (code) {
    case 0: return MessageText(100);
    case 1: return {};
    case 1111: return MessageText(101);
    case 1112: return MessageText(102);
    case 1113: return MessageText(103);
    case 1114: return MessageText(104);
    default: return "Exitcode is : " + std::to_string(code);
  }
}

// A name as the disk has it, for the restored terminal rather than the
// program's code page 437 screen: UTF-8 as it stands, other bytes as code page
// 437 shows them, and control bytes as "?" so that none reaches the terminal.
std::string TerminalName(const std::string& diskName) {
  if (!IsUtf8(diskName)) return Cp437ToUtf8(ShownName(diskName));
  std::string name = diskName;
  for (char& c : name)
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) c = '?';
  return name;
}

}  // namespace

ExitChain::ExitChain()
    : writeLine(WriteLine), endProcess([](int code) { ::_exit(code & 0xFF); }) {}

void ExitChain::Exit(int code, int /*signal*/) {
  if (!exiting_) {
    exiting_ = true;
    code_ = code;
  }
  // Each step is marked done before it starts, so that a call from inside it
  // goes on with the next one instead of repeating it.
  // A PUT cut short leaves the user's earlier file as it was and nothing beside it.
  if (rig) {
    const std::string temporary = std::exchange(rig->memoryFiles.temporaryFile, {});
    if (!temporary.empty()) ::unlink(temporary.c_str());
  }
  if (Display* terminal = std::exchange(display, nullptr)) terminal->Restore();
  if (std::exchange(handlerInPlace, false) && writeLine) {
    if (!fileFailure_.empty()) {
      writeLine("Exitcode is : " + std::to_string(code_));
      writeLine(fileFailure_);
    } else if (code_ != 1) {
      writeLine(FinalMessage(code_));
    }
  }
  if (port) {
    // No end leaves a transmitter keyed or a front panel locked: not EXIT, not a
    // rig that stopped answering, not a closed window. A vanished device hears
    // nothing; a send that timed out says the line is held off, and the next
    // one would only wait as long again.
    if (link && rig && !port->Vanished()) {
      // A send that has just timed out (a rig switched off behind a cable with
      // handshake) says the same of the next one.
      bool lineMoves = !(link->LinkFailed() && link->LastFailure() == Exchange::Failure::Send);
      const bool keyed = std::exchange(rig->status.transmitting, false);
      const bool keyedOutside = keyedFromOutside && std::exchange(keyedFromOutside, nullptr)();
      if (keyed || keyedOutside) {
        link->SendCommand("RX");
        lineMoves = !link->LinkFailed();
      }
      if (std::exchange(rig->transferLocked, false) && lineMoves) link->SendCommand("LK0");
    }
    std::exchange(port, nullptr)->Release();
  }
  if (CatTrace* t = std::exchange(trace, nullptr)) {
    t->Line(CatTrace::kNote, "end, exit code " + std::to_string(code_));
    t->Flush();
  }
  std::fflush(stdout);
  if (endProcess) endProcess(code_);
  ::_exit(code_ & 0xFF);
}

void ExitChain::FileFailed(int error, const std::string& diskName) {
  if (!exiting_) fileFailure_ = " File " + TerminalName(diskName) + ": " + std::strerror(error);
  Exit(error);
}

}  // namespace talvor

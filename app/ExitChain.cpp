#include "app/ExitChain.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "app/Context.h"
#include "base/Messages.h"
#include "base/TextLines.h"
#include "console/Files.h"
#include "link/CatTrace.h"
#include "memory/MemoryFileState.h"
#include "link/Exchange.h"
#include "link/SerialPort.h"
#include "rig/Cat.h"
#include "rig/Rig.h"
#include "screen/Terminal.h"

#if defined(__SANITIZE_ADDRESS__)
#define TALVOR_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALVOR_LEAK_CHECK 1
#endif
#endif
#ifdef TALVOR_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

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
    case 0: return MessageText(Message::TerminatedByUser);
    case 1: return {};
    case 1111: return MessageText(Message::NoResponse);
    case 1112: return MessageText(Message::Overflow);
    case 1113: return MessageText(Message::NoId);
    case 1114: return MessageText(Message::NoSerialHandler);
    default: return "Exitcode is : " + std::to_string(code);
  }
}

bool IsControl(char c) { return static_cast<uint8_t>(c) < 0x20 || c == 0x7F; }

constexpr std::string_view kCut = "...";

// _exit skips the leak check a sanitized build makes at exit; it is made here.
// Nothing may land in the middle of it: the checker stops the process under a
// tracer of its own, and a signal taken then can leave the two waiting on each
// other for good (the program spinning, deaf to SIGTERM, which the poller holds).
[[noreturn]] void EndNow(int code) {
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, nullptr);
#ifdef TALVOR_LEAK_CHECK
  __lsan_do_leak_check();
#endif
  ::_exit(code & 0xFF);
}

}  // namespace

std::string TerminalName(std::string_view name, std::size_t most) {
  std::string shown = IsUtf8(name) ? std::string(name) : Cp437ToUtf8(ShownName(name));
  for (char& c : shown)
    if (IsControl(c)) c = '?';
  // Characters, not bytes: a cut never splits a UTF-8 sequence.
  std::size_t characters = 0, keep = 0;
  for (std::size_t at = 0; at < shown.size(); ++at) {
    if ((static_cast<uint8_t>(shown[at]) & 0xC0) == 0x80) continue;
    if (most >= kCut.size() && characters == most - kCut.size()) keep = at;
    if (++characters > most) return shown.substr(0, keep) + std::string(kCut);
  }
  return shown;
}

std::string TerminalText(std::string_view cp437) {
  std::string text(cp437);
  for (char& c : text)
    if (IsControl(c)) c = '?';
  return NameCodec::FromLocale().ToDisk(text);
}

void ExitChain::Attach(Context& ctx) {
  link = &ctx.link;
  rig = &ctx.rig;
  memoryFiles = &ctx.channels.files;
}

ExitChain::ExitChain() : writeLine(WriteLine), endProcess(EndNow) {}

void ExitChain::Exit(int code, int /*signal*/) {
  if (!exiting_) {
    exiting_ = true;
    code_ = code;
  }
  // Each step is marked done before it starts, so that a call from inside it
  // goes on with the next one instead of repeating it.
  // A PUT cut short leaves the user's earlier file as it was and nothing beside it.
  if (memoryFiles) {
    const std::string temporary = std::exchange(memoryFiles->temporaryFile, {});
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
      const bool keyed = rig->state.Status().transmitting;
      rig->state.LearnTransmitting(false);
      const bool keyedOutside = keyedFromOutside && std::exchange(keyedFromOutside, nullptr)();
      if (keyed || keyedOutside) {
        link->SendCommand(cat::Receive());
        lineMoves = !link->LinkFailed();
      }
      if (std::exchange(rig->transferLocked, false) && lineMoves) link->SendCommand(cat::Lock(false));
    }
    std::exchange(port, nullptr)->Release();
  }
  if (CatTrace* t = std::exchange(trace, nullptr)) {
    // The status the process ends with, as the shell sees it (1111 ends with 87).
    t->Line(CatTrace::kNote, "end, exit code " + std::to_string(code_ & 0xFF));
    t->Flush();
  }
  std::fflush(stdout);
  if (endProcess) endProcess(code_);
  EndNow(code_);
}

void ExitChain::FileFailed(int error, const std::string& diskName) {
  if (!exiting_) fileFailure_ = " File " + TerminalName(diskName) + ": " + std::strerror(error);
  Exit(error);
}

}  // namespace talvor

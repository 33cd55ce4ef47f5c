#include "app/ExitChain.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/Messages.h"
#include "link/Exchange.h"
#include "link/TermiosPort.h"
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
  MessageCatalogue messages;
  switch (code) {
    case 0: return messages.Text(100);
    case 1: return {};
    case 1111: return messages.Text(101);
    case 1112: return messages.Text(102);
    case 1113: return messages.Text(103);
    case 1114: return messages.Text(104);
    default: return "Exitcode is : " + std::to_string(code);
  }
}

}  // namespace

void ExitChain::Exit(int code, int signal) {
  if (exiting_) ::_exit(code & 0xFF);
  exiting_ = true;

  if (display) {
    display->Restore();
    display = nullptr;
  }
  if (handlerInPlace) {
    std::string text = FinalMessage(code);
    if (code != 1) WriteLine(text);
  }
  if (port) {
    // A window closed or a dropped connection must not leave a transmitter keyed
    // or a front panel locked.
    if (signal != 0 && link && !port->Vanished()) {
      if (rig && rig->status.transmitting) link->SendCommand("RX");
      if (panelLockedByTransfer) link->SendCommand("LK0");
    }
    port->Release();
    port = nullptr;
  }
  std::fflush(stdout);
  ::_exit(code & 0xFF);
}

}  // namespace talvor

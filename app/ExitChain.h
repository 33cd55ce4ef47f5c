#pragma once
// The one way out of the program. Every end — a normal one, a silent rig, an
// I/O error, a signal from outside — comes here, and the chain runs once: the
// temporary file of a MEMORY PUT removed, terminal restored, final message,
// then the serial device put back as it was.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace talvor {

class CatTrace;
// Text for the plain terminal, before the screen is taken and after it is
// given back. A name as the disk or the environment has it (a file, a device,
// TERM): UTF-8 as it stands, other bytes as code page 437 shows them, control
// bytes as "?" so that none reaches the terminal; a name of more than `most`
// characters keeps its start, with "..." in place of the rest.
std::string TerminalName(std::string_view name, std::size_t most = std::string_view::npos);
// What of a name from the environment start-up shows on a line of its own
// with a reason after it, so that the line still stands on the screen.
inline constexpr std::size_t kShownNameLength = 60;
// A line of the program's own code page 437 text (the screen's): in the
// character set of the user's locale, control bytes as "?".
std::string TerminalText(std::string_view cp437);

class Display;
class Exchange;
class SerialPort;
struct Rig;
struct MemoryFileState;
struct Context;

class ExitChain {
 public:
  // Writes to standard output and ends the process with _exit.
  ExitChain();

  // Filled in as start-up proceeds.
  Display* display = nullptr;
  SerialPort* port = nullptr;
  Exchange* link = nullptr;
  Rig* rig = nullptr;
  // The hidden file of a MEMORY PUT in progress, removed on every end.
  MemoryFileState* memoryFiles = nullptr;
  // The link, the rig and the memory files of the program's context, once it
  // stands over the port.
  void Attach(Context& ctx);
  // TALVOR_TRACE's file, which hears how the run ended.
  CatTrace* trace = nullptr;
  // Whether a client of the rig server (TALVOR_SERVE) keeps the transmitter
  // keyed: the way out then sends "RX" as for a transmitter last seen keyed.
  std::function<bool()> keyedFromOutside;
  // From the connection test on, every end prints its final message.
  bool handlerInPlace = false;

  // Where the final message goes, one line without its line break; by default
  // straight to standard output, which is the restored terminal by then.
  std::function<void(const std::string& line)> writeLine;
  // The chain's last step, handed the exit code as the program knows it (1111,
  // not 87). By default _exit with its low 8 bits. In process a test makes it a
  // throw that carries the code; it must not return (if it does, _exit follows).
  std::function<void(int code)> endProcess;

  bool Exiting() const { return exiting_; }
  // Ends the process with the low 8 bits of `code`. `signal` is the signal that
  // ended it from outside, 0 otherwise; the way out is the same for every end.
  // A transmitter last seen keyed gets "RX" and a panel locked for a transfer
  // "LK0" before the port is released, unless the device has vanished. Called
  // again while the chain runs (a signal or a vanished device while the last
  // commands go out), it finishes the steps still to do under the first code.
  [[noreturn]] void Exit(int code, int signal = 0);
  // Ends the process for a file that could not be opened, created, read or
  // written: the exit code is the errno, and "Exitcode is : " is printed for
  // every errno (1 included, which as a plain code is the usage end and prints
  // nothing), followed by a line with the file's name and the system's reason.
  [[noreturn]] void FileFailed(int error, const std::string& diskName);

 private:
  bool exiting_ = false;
  int code_ = 0;
  // The line that names the file, when a file error ended the program.
  std::string fileFailure_;
};

}  // namespace talvor

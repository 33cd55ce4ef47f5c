#pragma once
// The serial device the transceiver hangs on: a non-blocking tty in raw mode,
// 4800 baud 8N2 with RTS/CTS unless told otherwise, held exclusively for the
// run and put back as it was found when the program ends.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/Poller.h"
#include "link/LineSettings.h"
#include "link/ByteRing.h"
#include "link/SerialPort.h"

namespace talvor {

// Port n (1-4): TALVOR_COMn, by default /dev/ttyS(n-1). Blanks and tabs
// around a value are dropped; a value of nothing else is no value.
std::string PortDeviceName(int n);
// RTS/CTS unless TALVOR_HANDSHAKE=off (for cables without handshake lines), in
// any case, with blanks and tabs around it or not.
bool HandshakeFromEnv();
// Whether `fd` is the terminal TALVOR runs in, by whatever name it was opened.
bool IsTalvorsTerminal(int fd);

class TermiosPort final : public SerialPort {
 public:
  // Wire time of one character on the family's own line: 11 bits (start, 8
  // data, 2 stop) at 4800 baud.
  static constexpr int64_t kCharNs = LineSettings{}.CharNs();

  // Opens and takes the device, set to `line`. On failure returns null and,
  // when `error` is given, the reason ("port in use", the system's text for
  // errno, "not a terminal", "this is TALVOR's own terminal"); the caller names
  // the device in front of it.
  static std::unique_ptr<TermiosPort> Open(const std::string& device, bool handshake,
                                           const LineSettings& line, Poller& poller,
                                           std::string* error);
  // The same at 4800 baud 8N2.
  static std::unique_ptr<TermiosPort> Open(const std::string& device, bool handshake,
                                           Poller& poller, std::string* error) {
    return Open(device, handshake, LineSettings{}, poller, error);
  }
  ~TermiosPort() override;
  TermiosPort(const TermiosPort&) = delete;
  TermiosPort& operator=(const TermiosPort&) = delete;

  // Gives the device back: output discarded, settings restored, lock dropped,
  // closed. Safe to call more than once.
  void Release() override;

  int fd() const { return fd_; }
  const std::string& device() const { return device_; }
  bool handshake() const { return handshake_; }
  const LineSettings& line() const { return line_; }
  // False for a device without modem lines (a pseudo-terminal, some adapters);
  // CTS then counts as on.
  bool hasModemLines() const { return modemLines_; }

  // SerialPort
  std::size_t RxCount() override;
  uint8_t ReadByte() override;
  void FlushRx() override;
  std::size_t TxPending() override;
  std::size_t TxFree() override;
  void WriteBlock(std::string_view bytes) override;
  void WaitIo(int64_t deadlineNs) override;
  void ExpectAnswer(std::size_t bytes) override;
  bool Vanished() const override { return vanished_; }

 private:
  struct Saved;  // the device's settings from before the open
  TermiosPort(int fd, std::string device, bool handshake, const LineSettings& line,
              Poller& poller);

  // Moves what the device has into the receive ring and what the transmit ring
  // holds into the device, as far as each goes without blocking. Returns the
  // number of bytes received.
  std::size_t Pump();
  std::size_t ReadIn();
  void WriteOut();
  std::size_t KernelQueued() const;

  int fd_;
  std::string device_;
  bool handshake_;
  LineSettings line_;
  WireTime wire_;
  Poller& poller_;
  std::unique_ptr<Saved> saved_;
  bool modemLines_ = false;
  bool vanished_ = false;
  // The device's output queue was seen empty after the wire time of the last
  // write: until the next write it stays so, and nobody need ask again.
  bool drained_ = true;
  // Until then no awaited answer can be complete (ExpectAnswer); 0 for none.
  int64_t quietUntilNs_ = 0;
  // When the awaited answer could begin, and how many of its bytes have come.
  int64_t answerFromNs_ = 0;
  std::size_t answerHeard_ = 0;

  ByteRing rx_;
  ByteRing tx_;
};

}  // namespace talvor

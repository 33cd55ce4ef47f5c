#pragma once
// The port the transceiver hangs on: two rings of bytes and a way to sleep until
// something happens. Implemented by the termios device, the connection to a
// serial-to-network server, the in-process fake used by tests, and the
// simulator's in-process port.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace talvor {

inline constexpr std::size_t kRingSize = 1024;

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Bytes received and not yet read (pulls what the device has into the ring first).
  virtual std::size_t RxCount() = 0;
  // Next received byte; only called when RxCount() > 0.
  virtual uint8_t ReadByte() = 0;
  // Discards the ring and everything the device has received but not yet delivered.
  virtual void FlushRx() = 0;
  // Bytes written and not yet on the wire (ring, device queue, and the wire-time floor).
  virtual std::size_t TxPending() = 0;
  virtual std::size_t TxFree() = 0;
  virtual void WriteBlock(std::string_view bytes) = 0;
  // Sleeps until data arrives, the transmit side may have progressed, or the
  // deadline (Clock nanoseconds) passes. Never busy-waits.
  virtual void WaitIo(int64_t deadlineNs) = 0;
  // The answer to the command just sent will be `bytes` long with its ";". A
  // port whose line delivers no faster than its wire time may then sleep
  // through the time the answer needs on the wire in one wait, instead of
  // waking for each of its bytes; none of its bytes is late for it, since the
  // last cannot come sooner. Ends with the next send or FlushRx.
  virtual void ExpectAnswer(std::size_t /*bytes*/) {}
  // True once the device has gone away (hang-up, I/O error, unplugged). Sticky.
  virtual bool Vanished() const = 0;
  // Gives the device back at the end of the run: what is pending either way is
  // discarded and nothing moves any more. Safe to call more than once.
  virtual void Release() = 0;
};

}  // namespace talvor

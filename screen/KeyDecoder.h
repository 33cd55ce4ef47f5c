#pragma once
// Turns the bytes a terminal sends into PC keys: ordinary characters in code
// page 437 and extended keys with their scan codes. It knows the xterm forms
// (with their modifier parameters), the Linux console, rxvt/PuTTY and the VT220
// forms of F11-F20 whatever TERM says, so a wrong terminfo entry cannot make a
// key unusable. Pure: bytes in, keys out; time is the caller's business.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "screen/Keys.h"

namespace talvor {

class KeyDecoder {
 public:
  // One typed character in the locale's encoding: `length` bytes decoded into
  // `ch`; 0 when the bytes so far are the start of a character; -1 when they are
  // not a character at all.
  struct Text {
    int length = -1;
    char32_t ch = 0;
  };
  // Decodes the character at the start of the bytes (the first byte is 80h or above).
  using TextDecoder = std::function<Text(std::string_view bytes)>;

  KeyDecoder() : text_(DecodeUtf8) {}
  void SetTextDecoder(TextDecoder decoder) { text_ = std::move(decoder); }

  void Feed(std::string_view bytes);
  std::optional<Key> Next();
  // No more bytes are coming for now: a lone Esc becomes the Esc key, an
  // unfinished sequence or character is dropped.
  void Flush();
  // Bytes held back until the rest of a sequence arrives (or Flush).
  bool Pending() const { return !buffer_.empty() || skipping_; }
  // Typed characters without a code page 437 form since the last call.
  int TakeRefused();
  // Forgets held-back bytes and undelivered keys.
  void Reset();

  static Text DecodeUtf8(std::string_view bytes);

 private:
  struct Step {
    size_t consumed = 0;  // 0: wait for more bytes
    std::optional<Key> key;
    bool refused = false;
    bool overlong = false;  // the sequence goes on past what was consumed
  };
  // Consumes n bytes that make no key.
  static Step Drop(size_t n) { return Step{n, std::nullopt, false}; }
  void Process(bool atEnd);
  Step Parse(std::string_view b, bool atEnd) const;
  Step ParseText(std::string_view b, bool atEnd) const;

  TextDecoder text_;
  std::string buffer_;
  std::deque<Key> keys_;
  int refused_ = 0;
  // Inside an overlong sequence whose start was already dropped: swallow up to
  // its final byte.
  bool skipping_ = false;
};

}  // namespace talvor

// The scripted keyboard of the WINGFALL_KEYS switch: lines
// "<frame> down <key>" and "<frame> up <key>", where the key is a DIK name
// without its prefix or a code 0-255 (decimal or 0x hex; a lone digit names
// the digit key, so codes below 10 take a leading zero or hex). Blank lines,
// "#" comments and a UTF-8 byte-order mark are allowed. During frame N the
// keys are as all lines of frames up to N leave them, lines of one frame
// taken in file order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::dinput {

class KeyScript {
 public:
  // Reads the script at `path` (a Windows or Linux name). False, with a
  // message in `error` ("line 3: ..."), when the file cannot be read or a
  // line does not parse; the message shows odd bytes of the line as \xNN.
  static bool Load(const std::string& path, KeyScript* out, std::string* error);

  // The key state during `frame`: 0x80 for a key that is down.
  void StateAt(std::uint32_t frame, std::uint8_t out[256]);

  struct Event {
    std::uint32_t frame;
    std::uint8_t code;
    bool down;
  };
  const std::vector<Event>& Events() const { return events_; }

 private:
  std::vector<Event> events_;  // by frame, lines of one frame in file order
  // The state after events_[0, next_); frames only move on, except in tests.
  std::uint8_t state_[256] = {};
  std::size_t next_ = 0;
  std::uint32_t frame_ = 0;
};

}  // namespace platform::dinput

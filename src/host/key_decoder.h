// Turning what a terminal sends into PC key presses.
//
// Holds the bytes read from the terminal that are not decoded yet. A key
// arrives as one byte, a UTF-8 character, or an escape sequence (the CSI and
// SS3 forms of xterm, the Linux console, rxvt and tmux). ESC starts both the
// sequences and the Alt keys, so an ESC on its own is the Esc key only once
// the caller says no further byte can follow it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/backend.h"

class KeyDecoder {
 public:
  // Bytes as read from the terminal, in order.
  void feed(std::string_view bytes);

  // The next key in the buffer. With more_may_come a beginning that a later
  // byte could still complete (a lone ESC, half a sequence or character) is
  // kept; without it that beginning is decided as it stands. Sequences the
  // decoder does not know are dropped whole.
  std::optional<KeyPress> next(bool more_may_come);

  // True when no byte is held; otherwise next(true) left an unfinished key.
  bool empty() const { return buffer_.empty(); }

 private:
  std::string buffer_;
};

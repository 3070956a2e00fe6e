#include "host/key_decoder.h"

#include <cstddef>
#include <vector>

#include "host/cp437.h"
#include "host/key_codes.h"

namespace {

constexpr char Esc = 27;
// A parameter run longer than this is no key of any terminal: it is dropped
// with whatever came with it.
constexpr std::size_t MaxSequence = 32;

// What the bytes at the front of the buffer turned out to be.
struct Step {
  enum class Kind { Key, Drop, Unfinished } What;
  std::size_t Used;
  KeyPress Press;
};

Step Key(std::size_t used, KeyPress press) { return {Step::Kind::Key, used, press}; }
Step Drop(std::size_t used) { return {Step::Kind::Drop, used, {}}; }
Step Unfinished() { return {Step::Kind::Unfinished, 0, {}}; }

KeyPress Plain(uint8_t code) { return {code, false, false}; }

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl).
struct Modifiers {
  bool Shift, Alt, Ctrl;
};

Modifiers Modifiers_of(int param) {
  int bits = param > 1 ? param - 1 : 0;
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

// A cursor or editing key; the PC has Ctrl codes for only some of them.
KeyPress Cursor_key(uint8_t plain, Modifiers m) {
  if (m.Ctrl) {
    uint8_t code = Ctrl_cursor_key_code(plain);
    return {code ? code : plain, m.Alt, true};
  }
  return {plain, m.Alt, false};
}

// F1..F12; Alt wins over Ctrl over Shift, as on the PC.
KeyPress Function_key(int n, Modifiers m) {
  if (m.Alt && Alt_function_key_code(n)) return {Alt_function_key_code(n), true, m.Ctrl};
  if (m.Ctrl && Ctrl_function_key_code(n)) return {Ctrl_function_key_code(n), false, true};
  if (m.Shift && Shift_function_key_code(n)) return {Shift_function_key_code(n), false, false};
  return {Function_key_code(n), m.Alt, m.Ctrl};
}

std::optional<uint8_t> Cursor_final(char final) {
  switch (final) {
    case 'A': return 200;  // Up
    case 'B': return 208;  // Down
    case 'C': return 205;  // Right
    case 'D': return 203;  // Left
    case 'H': return 199;  // Home
    case 'F': return 207;  // End
    default: return std::nullopt;
  }
}

// The number before "~": editing keys and the function keys of xterm and
// vt220, with rxvt's and tmux's 7 and 8 for Home and End.
std::optional<KeyPress> Tilde_key(int n, Modifiers m) {
  static constexpr uint8_t Editing[9] = {0, 199, 210, 211, 207, 201, 209, 199, 207};
  if (n >= 1 && n <= 8) return Cursor_key(Editing[n], m);
  if (n >= 11 && n <= 15) return Function_key(n - 10, m);
  if (n >= 17 && n <= 21) return Function_key(n - 11, m);
  if (n == 23 || n == 24) return Function_key(n - 12, m);
  return std::nullopt;
}

// Splits "1;5" into numbers; false on anything but digits and ";".
bool Parse_parameters(std::string_view text, std::vector<int>& params) {
  params.assign(1, 0);
  bool any = false;
  for (char c : text) {
    if (c == ';') {
      params.push_back(0);
    } else if (c >= '0' && c <= '9') {
      if (params.back() < 1000) params.back() = params.back() * 10 + (c - '0');
      any = true;
    } else {
      return false;
    }
  }
  if (!any && params.size() == 1) params.clear();
  return true;
}

int Parameter(const std::vector<int>& params, std::size_t i) { return i < params.size() ? params[i] : 0; }

// ESC [ ... : the buffer starts with both bytes.
Step Decode_csi(std::string_view b) {
  if (b.size() < 3) return Unfinished();
  if (b[2] == '[') {  // Linux console F1..F5: ESC [ [ A .. ESC [ [ E
    if (b.size() < 4) return Unfinished();
    char c = b[3];
    if (c >= 'A' && c <= 'E') return Key(4, Plain(Function_key_code(c - 'A' + 1)));
    return Drop(c >= 0x20 && c <= 0x7E ? 4 : 3);
  }
  std::size_t i = 2;
  while (i < b.size() && b[i] >= 0x20 && b[i] <= 0x3F) {
    if (i - 2 >= MaxSequence) return Drop(b.size());
    ++i;
  }
  if (i == b.size()) return Unfinished();
  char final = b[i];
  // A control byte inside a sequence ends it unfinished; the byte is a key of its own.
  if (final < 0x40 || final > 0x7E) return Drop(i);
  std::size_t used = i + 1;
  std::vector<int> params;
  if (!Parse_parameters(b.substr(2, i - 2), params)) return Drop(used);
  Modifiers m = Modifiers_of(Parameter(params, 1));
  if (auto code = Cursor_final(final)) return Key(used, Cursor_key(*code, m));
  if (final >= 'P' && final <= 'S') return Key(used, Function_key(final - 'P' + 1, m));
  if (final == 'Z' && params.size() <= 1) return Key(used, Plain(143));
  if (final == '~') {
    if (auto key = Tilde_key(Parameter(params, 0), m)) return Key(used, *key);
  }
  return Drop(used);
}

// ESC O ... : the buffer starts with both bytes and holds more.
Step Decode_ss3(std::string_view b) {
  std::size_t i = 2;
  int param = 0;
  while (i < b.size() && b[i] >= '0' && b[i] <= '9') {
    if (i - 2 >= MaxSequence) return Drop(b.size());
    if (param < 1000) param = param * 10 + (b[i] - '0');  // no key has a larger one
    ++i;
  }
  if (i == b.size()) return Unfinished();
  char final = b[i];
  if (final < 0x40 || final > 0x7E) return Drop(i);
  if (param >= 1000) return Drop(i + 1);
  Modifiers m = Modifiers_of(param);
  if (auto code = Cursor_final(final)) return Key(i + 1, Cursor_key(*code, m));
  if (final >= 'P' && final <= 'S') return Key(i + 1, Function_key(final - 'P' + 1, m));
  return Drop(i + 1);
}

// A typed UTF-8 character at the front; one outside CP437 is dropped.
Step Decode_character(std::string_view b, std::size_t offset) {
  char32_t c;
  std::size_t used = Decode_utf8(b.substr(offset), c);
  if (used == 0) return Unfinished();
  int code = c >= 0x80 ? Unicode_to_cp437(c) : -1;
  if (offset > 0 || code < 0) return Drop(offset + used);
  return Key(used, Plain(static_cast<uint8_t>(code)));
}

Step Decode_escape(std::string_view b, bool more_may_come) {
  if (b.size() == 1) return more_may_come ? Unfinished() : Key(1, Plain(27));
  unsigned char c = static_cast<unsigned char>(b[1]);
  if (c == '[') {
    Step step = Decode_csi(b);
    // Alt-[ or a sequence cut short: nothing to type either way.
    if (step.What == Step::Kind::Unfinished && !more_may_come) return Drop(b.size());
    return step;
  }
  if (c == 'O') {
    if (b.size() == 2) return more_may_come ? Unfinished() : Key(2, {static_cast<uint8_t>(Alt_key_code('O')), true, false});
    Step step = Decode_ss3(b);
    if (step.What == Step::Kind::Unfinished && !more_may_come) return Drop(b.size());
    return step;
  }
  if (int code = Alt_key_code(static_cast<char>(c)); code >= 0) return Key(2, {static_cast<uint8_t>(code), true, false});
  // Esc followed by Esc, Enter, Tab ...: Esc, and the next key by itself.
  if (c < 0x20 || c == 0x7F) return Key(1, Plain(27));
  // Alt with a key the PC gives no Alt code.
  if (c < 0x80) return Drop(2);
  Step step = Decode_character(b, 1);
  if (step.What == Step::Kind::Unfinished && !more_may_come) return Drop(b.size());
  return step;
}

Step Decode_front(std::string_view b, bool more_may_come) {
  unsigned char c = static_cast<unsigned char>(b[0]);
  if (c == Esc) return Decode_escape(b, more_may_come);
  if (c == 127 || c == 8) return Key(1, Plain(8));
  // In raw mode Enter sends CR; LF is Ctrl-J, as on the PC.
  if (c == 13) return Key(1, Plain(13));
  if (c == 9) return Key(1, Plain(9));
  if (c == 0) return Key(1, {131, false, true});  // Ctrl-@: the PC gives 128 + scan code 3
  if (c < 0x20) return Key(1, {c, false, true});
  if (c < 0x80) return Key(1, Plain(c));
  Step step = Decode_character(b, 0);
  if (step.What == Step::Kind::Unfinished && !more_may_come) return Drop(b.size());
  return step;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) { buffer_.append(bytes); }

std::optional<KeyPress> KeyDecoder::next(bool more_may_come) {
  while (!buffer_.empty()) {
    Step step = Decode_front(buffer_, more_may_come);
    if (step.What == Step::Kind::Unfinished) return std::nullopt;
    buffer_.erase(0, step.Used);
    if (step.What == Step::Kind::Key) return step.Press;
  }
  return std::nullopt;
}

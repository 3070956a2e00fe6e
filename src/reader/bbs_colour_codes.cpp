#include "reader/bbs_colour_codes.h"

#include <cstring>

#include <cstdint>
#include <vector>

namespace {

// PC (IBM) colour numbers 0..7 as ANSI's, and back: the table is its own inverse.
constexpr int AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The colour the codes have set; -1 is the message's own colour.
struct Attr {
  int Foreground = -1, Background = -1;  // PC colour 0..7
  bool Bright = false, Blink = false;

  bool operator==(const Attr&) const = default;

  // A whole PC text attribute byte.
  static Attr Of_byte(int byte) {
    return Attr{byte & 7, (byte >> 4) & 7, (byte & 8) != 0, (byte & 0x80) != 0};
  }
};

void Put_sgr(std::string& out, const Attr& a) {
  out += "\x1b[0";
  if (a.Bright) out += ";1";
  if (a.Blink) out += ";5";
  if (a.Foreground >= 0) out += ";3" + std::to_string(AnsiColour[a.Foreground]);
  if (a.Background >= 0) out += ";4" + std::to_string(AnsiColour[a.Background]);
  out += 'm';
}

bool Is_upper_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
int Hex_value(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }
bool Is_digit(char c) { return c >= '0' && c <= '9'; }
// A line end in a packet's text: a code never spans one.
bool Is_line_end(unsigned char c) { return c == 0xE3 || c == '\r' || c == '\n'; }

// The PC colour of a Ctrl-A foreground letter, or -1.
int Ctrl_a_foreground(char c) {
  switch (c | 0x20) {
    case 'k': return 0;
    case 'b': return 1;
    case 'g': return 2;
    case 'c': return 3;
    case 'r': return 4;
    case 'm': return 5;
    case 'y': return 6;
    case 'w': return 7;
    default: return -1;
  }
}

// WWIV heart colours 0..9.
Attr Heart_colour(int digit) {
  static const Attr colours[10] = {
      {}, {3, -1, true, false}, {6, -1, true, false}, {5, -1, false, false}, {7, 1, true, false},
      {2, -1, false, false}, {4, -1, true, true}, {1, -1, true, false}, {1, -1, false, false},
      {3, -1, false, false}};
  return colours[digit];
}

// True when the text holds an @X code that sets a colour: only then do
// @X00 (save) and @XFF (restore) count as codes, so that prose naming them
// stays as it is written.
bool Has_pcboard_colour(std::string_view text) {
  for (std::size_t i = text.find("@X"); i != std::string_view::npos; i = text.find("@X", i + 1)) {
    if (i + 3 >= text.size() || !Is_upper_hex(text[i + 2]) || !Is_upper_hex(text[i + 3])) continue;
    std::string_view code = text.substr(i + 2, 2);
    if (code != "00" && code != "FF") return true;
  }
  return false;
}

}  // namespace

// The search asks this of every message: memchr passes cost little more
// than reading the bytes.
bool Has_bbs_colour_codes(std::string_view text) {
  if (text.empty()) return false;  // memchr wants a pointer even for no bytes
  for (char c : {'\x01', '\x03', '|'})
    if (std::memchr(text.data(), c, text.size())) return true;
  return text.find("@X") != std::string_view::npos;
}

std::string Bbs_colour_codes_as_ansi(std::string_view text, uint8_t off) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  const bool ctrl_a = (off & CtrlACodes) == 0, heart = (off & HeartCodes) == 0, pipe = (off & PipeCodes) == 0;
  const bool pcboard = (off & PcBoardCodes) == 0 && Has_pcboard_colour(text);
  Attr attr, saved;
  std::vector<Attr> pushed;
  auto set = [&](const Attr& a) {
    attr = a;
    Put_sgr(out, attr);
  };
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const bool has_next = i + 1 < text.size() && !Is_line_end(static_cast<unsigned char>(text[i + 1]));
    if (c == '\x01' && ctrl_a && has_next) {
      const char op = text[i + 1];
      const auto uop = static_cast<unsigned char>(op);
      i += 2;
      Attr a = attr;
      if (int fg = Ctrl_a_foreground(op); fg >= 0) {
        a.Foreground = fg;
        set(a);
      } else if (op >= '0' && op <= '7') {
        a.Background = AnsiColour[op - '0'];  // Ctrl-A backgrounds count in ANSI order
        set(a);
      } else if (op == 'H' || op == 'h' || op == 'F') {
        a.Bright = true;
        set(a);
      } else if (op == 'I' || op == 'i') {
        a.Blink = true;
        set(a);
      } else if (op == 'N' || op == 'n' || op == 'U' || op == 'u' || op == 'V' || op == 'v') {
        set(Attr{});
      } else if (op == '+') {
        if (pushed.size() < 64) pushed.push_back(attr);
      } else if (op == '-') {
        if (!pushed.empty()) {
          set(pushed.back());
          pushed.pop_back();
        } else if (attr.Bright || attr.Blink || attr.Background >= 0) {
          set(Attr{});
        }
      } else if (op == '_') {
        if (attr.Blink || attr.Background >= 0) set(Attr{});
      } else if (op == 'A' || op == 'a') {
        out += '\x01';
      } else if (op == 'Z') {
        break;  // end of the text
      } else if (op == '"') {
        while (i < text.size() && !Is_line_end(static_cast<unsigned char>(text[i]))) ++i;  // a file to include
      } else if (uop >= 0x80) {
        out.append(uop - 0x7F, ' ');  // cursor right
      }
      // Anything else (cursor, clear, pause, time, level gates...) is dropped.
      continue;
    }
    if (c == '\x03' && heart && i + 1 < text.size() && Is_digit(text[i + 1])) {
      set(Heart_colour(text[i + 1] - '0'));
      i += 2;
      continue;
    }
    if (c == '@' && pcboard && i + 3 < text.size() && text[i + 1] == 'X' && Is_upper_hex(text[i + 2]) &&
        Is_upper_hex(text[i + 3])) {
      const int byte = Hex_value(text[i + 2]) * 16 + Hex_value(text[i + 3]);
      if (byte == 0x00) saved = attr;
      else if (byte == 0xFF) set(saved);
      else set(Attr::Of_byte(byte));
      i += 4;
      continue;
    }
    if (c == '|' && pipe && i + 2 < text.size() && Is_digit(text[i + 1]) && Is_digit(text[i + 2])) {
      const int value = (text[i + 1] - '0') * 10 + (text[i + 2] - '0');
      if (value <= 31) {
        Attr a = attr;
        if (value < 16) {
          a.Foreground = value & 7;
          a.Bright = (value & 8) != 0;
        } else {
          a.Background = (value - 16) & 7;
          a.Blink = value >= 24;
        }
        set(a);
        i += 3;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

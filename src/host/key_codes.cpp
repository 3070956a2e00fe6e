/*
 * Turns letters, digits, function keys and cursor keys into one-byte codes, by table lookup or by
 * offset from the first key of a run, with Extended doing the final wrap. The functions share no
 * state. A key without a code yields -1 from Alt_key_code and 0 from the others.
 */
#include "host/key_codes.h"

namespace {
// Scan codes of the letters a..z on the PC keyboard.
constexpr uint8_t LetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
uint8_t Extended(int scan) { return static_cast<uint8_t>((128 + scan) % 256); }
}  // namespace

int Alt_key_code(char c) {
  if (c >= 'a' && c <= 'z') return Extended(LetterScan[c - 'a']);
  if (c >= 'A' && c <= 'Z') return Extended(LetterScan[c - 'A']);
  // Alt-1 gives 248 and Alt-9 gives 0, a real code, so "none" has to be -1.
  if (c >= '1' && c <= '9') return Extended(0x78 + (c - '1'));
  if (c == '0') return Extended(0x81);
  return -1;
}

uint8_t Function_key_code(int n) {
  if (n >= 1 && n <= 10) return Extended(0x3B + n - 1);
  // 128 + 133 passes 255, so F11 becomes 5 and F12 becomes 6.
  if (n == 11) return Extended(0x85);
  if (n == 12) return Extended(0x86);
  return 0;
}

uint8_t Shift_function_key_code(int n) { return n >= 1 && n <= 10 ? Extended(0x54 + n - 1) : 0; }
uint8_t Ctrl_function_key_code(int n) { return n >= 1 && n <= 10 ? Extended(0x5E + n - 1) : 0; }
uint8_t Alt_function_key_code(int n) { return n >= 1 && n <= 10 ? Extended(0x68 + n - 1) : 0; }

uint8_t Ctrl_cursor_key_code(uint8_t plain) {
  switch (plain) {
    case 203: return Extended(0x73);  // Left
    case 205: return Extended(0x74);  // Right
    case 207: return Extended(0x75);  // End
    case 209: return Extended(0x76);  // PgDn
    case 199: return Extended(0x77);  // Home
    case 201: return Extended(0x84);  // PgUp
    default: return 0;
  }
}

// The PC keyboard's extended key codes: 128 + scan code, mod 256.
#pragma once

#include <cstdint>

// Alt with a letter a..z or A..Z, or a digit 0..9 (Alt-9 wraps to 0);
// -1 when there is none.
int Alt_key_code(char c);
// F1..F10 plain, with Shift, Ctrl and Alt (n = 1..10); F11 and F12 plain.
uint8_t Function_key_code(int n);
uint8_t Shift_function_key_code(int n);
uint8_t Ctrl_function_key_code(int n);
uint8_t Alt_function_key_code(int n);
// Ctrl with Left, Right, Home, End, PgUp or PgDn (given as their plain
// codes); 0 for a key the PC gives no Ctrl code.
uint8_t Ctrl_cursor_key_code(uint8_t plain);

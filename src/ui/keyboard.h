// Reading keys. Every wait for a key first shows the screen as drawn, and
// after it the tick counters are up to date.
//
// Key codes: the character, or 128 + the scan code (mod 256) for an extended
// key; the names below are the ones the toolkit itself uses.
#pragma once

#include <cstdint>

namespace Key {
constexpr uint8_t Backspace = 8, Tab = 9, Enter = 13, Esc = 27;
constexpr uint8_t ShiftTab = 143, AltB = 176, F1 = 187, F10 = 196;
constexpr uint8_t Home = 199, Up = 200, PgUp = 201, Left = 203, Right = 205;
constexpr uint8_t End = 207, Down = 208, PgDn = 209, Ins = 210, Del = 211;
}  // namespace Key

// Shows the screen as drawn so far, before work that takes long (a progress
// window is up, a child runs), so the user sees what is happening.
void Show_screen_now();

// Waits for a key and returns its code.
uint8_t Read_key();
// True when a key is waiting; never waits.
bool Key_pressed();
// The idle of a key loop: returns when a key may be there, or after about
// ms (-1: only then).
void Wait_for_input(int ms);

// After a key that confirms a notice or answers a question: the PC read the
// second half of an extended key here, and so dropped a plain key typed
// right after; one waiting key is dropped the same way.
void Skip_second_key();

// Whether Alt or Ctrl was held with the key read last.
bool Alt_pressed();
bool Ctrl_pressed();

/*
 * Presents the screen before each wait for input, so drawing code need not do it, and keeps the
 * last key press for the Alt and Ctrl queries.
 */
#include "ui/keyboard.h"

#include "host/backend.h"
#include "host/ticks.h"
#include "host/video.h"

namespace {
KeyPress last{0, false, false};
}

void Show_screen_now() {
  if (Backend_is_set()) Current_backend().present(Video);
}

uint8_t Read_key() {
  Backend& backend = Current_backend();
  backend.present(Video);
  last = backend.read_key();
  Catch_up_ticks();
  return last.Code;
}

bool Key_pressed() { return Current_backend().key_waiting(); }

void Wait_for_input(int ms) {
  Backend& backend = Current_backend();
  backend.present(Video);
  backend.wait_input(ms);
  Catch_up_ticks();
}

// The dropped key also replaces last, so Alt_pressed() and Ctrl_pressed() then describe it.
void Skip_second_key() {
  if (Key_pressed()) Read_key();
}

bool Alt_pressed() { return last.Alt; }
bool Ctrl_pressed() { return last.Ctrl; }

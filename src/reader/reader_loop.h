// The reader: the key loop of the message view, with autoscroll and the
// screensaver driven by the tick counters while it waits for a key.
#pragma once

#include <cstdint>

// Runs the reader on the loaded packet, in TempDir; first = 1 counts and
// announces the personal messages. Returns when ReaderQuit is set.
void Run_reader(int first);

// Move TopLine/TopOffset by n lines; they do not redraw.
void Scroll_down(int32_t n);
void Scroll_up(int32_t n);

// Whether next/previous pass over message i (read messages, or filters).
uint8_t Is_skipped(int32_t i);

void Next_message();
void Previous_message();

// Blank screen until a key; then the reader screen comes back.
void Run_screensaver();

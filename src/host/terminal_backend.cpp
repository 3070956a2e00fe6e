#include "host/terminal_backend.h"

#include <cstdio>

// Placeholder until the ncursesw writer lands: a plain console only.
struct TerminalBackend::State {};
TerminalBackend::TerminalBackend() : state_(std::make_unique<State>()) {}
TerminalBackend::~TerminalBackend() = default;
void TerminalBackend::console_write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }
KeyPress TerminalBackend::console_read_key() { return {static_cast<uint8_t>(std::getchar()), false, false}; }
void TerminalBackend::start_screen(int) {}
void TerminalBackend::stop_screen() {}
void TerminalBackend::present(const VideoMemory&) {}
KeyPress TerminalBackend::read_key() { return console_read_key(); }
bool TerminalBackend::key_waiting() { return false; }
void TerminalBackend::wait_input(int) {}
void TerminalBackend::suspend() {}
void TerminalBackend::resume() {}
void TerminalBackend::beep() {}

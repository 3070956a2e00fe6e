// The command interpreter: every reader function is a command word, and keys,
// macros, menus and the Tab line all arrive here as text.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct InterpreterState {
  std::array<uint16_t, 16> MessageStack;  // message numbers from 1; 0 = free slot; lives for the run
  int32_t FollowNumber;                   // 0 = no follower search yet; per packet
  uint16_t FollowCount;
};

extern InterpreterState Interpreter;

// Clears the per-packet values when a packet is opened.
void Reset_interpreter_for_packet();

// Runs one command line.
void CommandInterpreter(const std::string& line);

// Runs a line that may hold several commands separated by ";".
void Run_macro(const std::string& line);

// The notice window of the reader: text centred at DialogTop + 4, one key,
// then the text area drawn again.
void Show_notice(const std::string& text);

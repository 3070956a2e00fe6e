// The reader's command words and the state they keep between commands.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "reader/command_interpreter.h"

struct InterpreterState {
  std::array<uint16_t, 16> MessageStack;  // message numbers from 1; 0 = free slot; lives for the run
  int32_t FollowNumber;                   // 0 = no follower search yet; per packet
  uint16_t FollowCount;
  std::string FollowId;                   // the Message-ID of the message followed; empty without one
};

extern InterpreterState Interpreter;

// Clears the per-packet values when a packet is opened.
void Reset_interpreter_for_packet();

CommandTable Reader_command_words();

// The screens of the Setup menu: settings, macros and colours. Each opens
// over the reader and returns on Esc; the caller redraws the reader.
#pragma once

#include <string>

#include "reader/command_interpreter.h"

void Programs_setup();
void Packet_setup();
void Miscellaneous_setup();
void Strings_setup(int top);
void Function_key_macros(int top);
void Custom_macros(int top);
void Color_setup(int top);
void Color_sets();

// A custom macro name as stored: upper case between two "@", at most 12.
std::string Macro_name(const std::string& typed);

// "macro": the function-key macro screen.
CommandTable Setup_command_words();

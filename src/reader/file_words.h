// The command words that write and read files for the user: "save" and
// "view". Their table goes to the interpreter at start-up.
#pragma once

#include "reader/command_interpreter.h"

CommandTable File_command_words();

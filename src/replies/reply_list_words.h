// The reply list's command word "o". Its table goes to the interpreter at
// start-up.
#pragma once

#include "reader/command_interpreter.h"

CommandTable Reply_list_command_words();

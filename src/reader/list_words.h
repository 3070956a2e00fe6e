// The command words of the lists and the search: h, l, ll, sp, sm and z.
#pragma once

#include "reader/command_interpreter.h"

CommandTable List_command_words();

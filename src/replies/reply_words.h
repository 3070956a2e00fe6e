// The reply command words: "openrep", "r" and "rep".
#pragma once

#include "reader/command_interpreter.h"

CommandTable Reply_command_words();

// The frame's command word: "shell".
#pragma once

#include "reader/command_interpreter.h"

CommandTable Frame_command_words();

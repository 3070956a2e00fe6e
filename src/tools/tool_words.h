// The tools' command words: "bbs", "filter", "help" and "?", "topw", "tops".
#pragma once

#include "reader/command_interpreter.h"

CommandTable Tool_command_words();

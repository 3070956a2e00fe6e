// F1 opens help wherever the user is, input fields included. The help
// viewer sits above the toolkit, so it is handed in here at start-up.
#pragma once

using HelpHandler = void (*)(int topic);

void Set_help_handler(HelpHandler handler);
// Shows a help topic; nothing happens until a viewer has been handed in.
void Open_help(int topic);

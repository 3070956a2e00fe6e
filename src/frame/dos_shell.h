// The DOS shell of the packet manager (Alt-J) and the command "shell".
#pragma once

// Runs the user's shell in the current directory; the caller redraws.
void Dos_shell();

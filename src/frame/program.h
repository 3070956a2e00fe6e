// The program's frame: start-up, the main loop and shutdown.
#pragma once

// Runs start-up, the main loop and shutdown on the current backend and tick
// source, in the current directory. Returns the exit code.
int Zantrel_main();

// One pass of the packet manager; sets QuitRequested when the user quits.
void PacketManager();

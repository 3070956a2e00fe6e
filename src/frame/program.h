// The program's frame: start-up, the main loop and shutdown.
#pragma once

// Runs start-up, the main loop and shutdown on the current backend and tick
// source, in the current directory. Returns the exit code.
int Zantrel_main();

// Hands every subsystem's command words and the upward hooks (help, @-codes)
// to the layers below; start-up runs it, and so may a test.
void Connect_subsystems();

// One pass of the packet manager; sets QuitRequested when the user quits.
void PacketManager();

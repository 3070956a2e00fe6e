// The reader's menu bar with its four pull-down menus, "Reader", "Message",
// "Functions" and "Setup". Every item names the reader key that does the
// same; most items run that key's command line.
#pragma once

// Opens the menus on the position in Reader.MenuNumber / MenuItem, carries
// out the item chosen (if any) and redraws the reader screen. The position
// is kept for the next opening.
void Pull_down_menu();

// Items whose screens sit above the reader (the settings screens of the
// "Setup" menu) are handed in at start-up: menu 0..3, item from 0.
using MenuAction = void (*)();
void Set_menu_action(int menu, int item, MenuAction action);

// The two conference pop-up lists of the open packet: the area jump list
// (only conferences holding messages) and "Select a conference" (every
// conference control.dat lists).
//
// Both draw a window from (left, top) to (left + 60, top + 16), screen
// columns and rows from 1, with up to 15 lines on rows top + 1 .. top + 15,
// and return the chosen conference number or -1 on Esc.
#pragma once

// For the reader's key a and the menus' area entry.
int Area_jump_list(int left, int top, int current);

// For choosing the conference a reply goes to.
int Select_conference(int left, int top, int current);

// Every conference, titled "Areas": the command "areas", where the user
// subscribes to areas and drops them. In both lists the lines show, where
// the packet tells them, the subscriptions and the flags of each area, and
// take the keys of reader/area_change_dialog.h.
int Area_list(int left, int top, int current);

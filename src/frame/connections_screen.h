// The connections of the mail run, key n in the packet manager: the BBSes
// of connections.ini listed, added (Ins), edited (Enter) and deleted (Del).
#pragma once

// Help topic of the screen and its dialog.
constexpr int ConnectionsHelpTopic = 11;

// Until Esc. Every change is written to connections.ini at once.
void Connections_screen();

// The pending area changes in a reply packet: TODOOR.EXT lines for a BBS
// whose packet held TOREADER.EXT ("AREA <n> a", "AREA <n> p", "AREA <n> D",
// "RESET <n>" for every message again, "RESET <n> <count>" for the last
// count, "RESET <n> 0" for none), and control messages for a BBS that
// names a control name in door.id: an empty message to that name, posted
// in the area, whose subject is the command ("ADD", "ADD YOURS", "DROP",
// "RESET", which there means none again).
#pragma once

#include <string>
#include <vector>

#include "qwk/qwk_header.h"
#include "reader/area_changes.h"

// The TODOOR.EXT lines of the changes that go that way, CR LF ended.
std::string Todoor_lines(const std::vector<AreaChange>& changes);
// The subject of a control message.
std::string Control_command(const AreaChange& change);
// The header block of the control message, written now by the user of the
// open packet, for one text block.
QwkHeader Control_message_header(const AreaChange& change);

// The changes a TODOOR.EXT asks for (a reply packet opened again).
std::vector<AreaChange> Changes_of_todoor(const std::string& file);
// The change a message to `control_name` with that subject and text asks
// for; false for any other message.
bool Change_of_control_message(const QwkHeader& header, const std::string& text, const std::string& control_name,
                               AreaChange& change);

// After a reply packet's messages came into the store: its control
// messages become area changes again, as do the lines of its TODOOR.EXT.
// Returns how many came back.
std::size_t Take_area_changes_back(const std::string& todoor);

// Adds changes to the pending ones; a change replaces one of its kind
// (subscription or pointer) for the same area.
void Merge_area_changes(const std::vector<AreaChange>& more);

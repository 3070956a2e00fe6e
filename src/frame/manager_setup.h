// The Setup screens offered by the packet manager, for a user who has no
// packet open (or none at all) and needs to put the directories right.
#pragma once

// A small menu of the Setup screens that need no open packet; Enter or an
// item's letter opens one, Esc closes the menu. The caller redraws.
void Manager_setup_menu();

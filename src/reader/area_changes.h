// The area changes the user has asked for and not yet sent: subscribing to
// an area (all its messages, or only those to the user), dropping it, and
// setting where the BBS's pointer in it stands. They wait in the reply
// store beside the replies, as RepWorkDir/areas.chg, one change a line:
//
//   <conference> <action> <count> <route> [<control name>]
//
// action ADD, YOURS, DROP, RESEND (every message again), LAST (the last
// <count> messages again) or SKIP (none: all read); route TODOOR (a line of
// the reply packet's TODOOR.EXT, for a BBS whose packet holds TOREADER.EXT)
// or CONTROL (a message to the BBS's control name, posted in the area).
// Each area has at most one subscription change and one pointer change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class AreaAction : uint8_t { Add, Yours, Drop, Resend, Last, Skip };
enum class AreaRoute : uint8_t { Todoor, Control };

struct AreaChange {
  int Conference = 0;
  AreaAction Action = AreaAction::Add;
  int Count = 0;  // for Last
  AreaRoute Route = AreaRoute::Todoor;
  std::string ControlName;  // for Control
};

// Changes taken back since the packet was opened: like deleted replies,
// they let a saved reply set go that would otherwise bring them back.
extern uint16_t AreaChangesLetGo;

// RepWorkDir/areas.chg.
std::string Area_changes_path();

// The pending changes in the order they were asked for; none when the file
// is missing. Lines that make no sense are passed over.
std::vector<AreaChange> Load_area_changes();
std::size_t Area_change_count();
// Writes the changes for keeps (and the store's marker of the open
// packet's BBS), or removes the file when there are none; a store left
// with nothing at all is emptied.
void Store_area_changes(const std::vector<AreaChange>& changes);
// The lines of the file, for a file that is not RepWorkDir's.
std::vector<AreaChange> Parse_area_changes(const std::string& file);
std::string Area_changes_text(const std::vector<AreaChange>& changes);

// True for Add, Yours and Drop.
bool Is_subscription(AreaAction action);

// The subscription an area has once the pending change is made: 'a', 'p',
// 'g' or ' ', from TOREADER.EXT and the change; `pending` tells whether a
// change waits for it.
char Subscription_after_changes(int conference, const std::vector<AreaChange>& changes, bool& pending);

// A change as the reply list and the area list tell it: "Subscribe: all
// messages", "Drop", ...
std::string Area_change_text(const AreaChange& change);

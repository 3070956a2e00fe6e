// Asking for an area change from an area list. A BBS whose packet holds
// TOREADER.EXT takes every change in TODOOR.EXT; one that names a control
// name in door.id takes those its CONTROLTYPE lines list as control
// messages; any other BBS takes none, and the user is told so.
#include "reader/area_change_dialog.h"

#include <optional>
#include <string>
#include <vector>

#include "qwk/toreader_file.h"
#include "reader/area_changes.h"
#include "state/config_record.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text_field.h"

namespace {

constexpr const char* NoChangesText = "This BBS takes no area changes from the reader.";

// The control command of an action, as door.id's CONTROLTYPE names it.
const char* Control_type(AreaAction action) {
  switch (action) {
    case AreaAction::Add: return "ADD";
    case AreaAction::Yours: return "YOURS";
    case AreaAction::Drop: return "DROP";
    case AreaAction::Skip: return "RESET";
    default: return "";
  }
}

// How the change would reach the BBS; nothing (after telling the user) when
// it cannot.
std::optional<AreaChange> Routed(int conference, AreaAction action) {
  AreaChange change;
  change.Conference = conference;
  change.Action = action;
  if (Areas.Toreader) {
    if (!Area_flags(conference)) {
      Message_box("The BBS lists this area as none you can subscribe to.");
      return std::nullopt;
    }
    change.Route = AreaRoute::Todoor;
    return change;
  }
  const std::string type = Control_type(action);
  // Conference 0 is the BBS's mail, where area commands do not go.
  if (conference == 0 || type.empty() || !Takes_control(type) ||
      (action == AreaAction::Yours && !Takes_control("ADD"))) {
    Message_box(NoChangesText);
    return std::nullopt;
  }
  change.Route = AreaRoute::Control;
  change.ControlName = Areas.ControlName;
  return change;
}

bool Same_kind(const AreaChange& c, int conference, bool subscription) {
  return c.Conference == conference && Is_subscription(c.Action) == subscription;
}

// Puts the change in place of the area's pending one of its kind; the same
// change asked for again is taken back, and a subscription the packet
// already shows needs none.
void Ask_for(const AreaChange& change) {
  std::vector<AreaChange> changes = Load_area_changes();
  const bool subscription = Is_subscription(change.Action);
  bool taken_back = false;
  for (auto it = changes.begin(); it != changes.end();) {
    if (Same_kind(*it, change.Conference, subscription)) {
      taken_back = taken_back || (it->Action == change.Action && it->Count == change.Count);
      it = changes.erase(it);
    } else {
      ++it;
    }
  }
  const AreaFlags* flags = Area_flags(change.Conference);
  const char now = flags ? flags->Subscribed : '?';
  const bool as_now = subscription && Areas.Toreader &&
                      ((change.Action == AreaAction::Add && (now == 'a' || now == 'g')) ||
                       (change.Action == AreaAction::Yours && now == 'p') ||
                       (change.Action == AreaAction::Drop && now == ' '));
  if (!taken_back && !as_now) changes.push_back(change);
  Store_area_changes(changes);
}

void Change_subscription(int conference, AreaAction action) {
  const AreaFlags* flags = Area_flags(conference);
  if (action == AreaAction::Drop && flags && flags->Forced) {
    Message_box("This area is forced by the BBS: it cannot be dropped.");
    return;
  }
  if (std::optional<AreaChange> change = Routed(conference, action)) Ask_for(*change);
}

// Which messages of the area the next packet brings again. TODOOR.EXT can
// say all, the last few or none; a control message only none.
void Change_pointer(int conference) {
  const int top = DialogTop + 3;
  const std::string area = "#" + std::to_string(conference);
  if (!Areas.Toreader) {
    if (!Routed(conference, AreaAction::Skip)) return;
    Draw_window(12, top, 68, top + 4, Config.WindowBg, Config.WindowFg, "Area pointer");
    Write_centered("Mark every message of " + area + " as read on the BBS? (y/N)", top + 2);
    uint8_t key = Read_key();
    Skip_second_key();
    if (key == 'y' || key == 'Y') Ask_for(*Routed(conference, AreaAction::Skip));
    return;
  }
  if (!Routed(conference, AreaAction::Skip)) return;
  Draw_window(8, top, 72, top + 6, Config.WindowBg, Config.WindowFg, "Area pointer");
  Write_centered("Which messages of " + area + " shall the next packet bring again?", top + 2);
  Write_centered("[a] all of them  *  [l] the last few  *  [n] none: all read", top + 3);
  Write_centered("[esc] no change", top + 4);
  uint8_t key = 0;
  for (;;) {
    key = Read_key();
    if (key >= 'A' && key <= 'Z') key = static_cast<uint8_t>(key - 'A' + 'a');
    if (key == 'a' || key == 'l' || key == 'n' || key == Key::Esc) break;
  }
  Skip_second_key();
  AreaChange change = *Routed(conference, AreaAction::Skip);
  if (key == 'a') {
    change.Action = AreaAction::Resend;
  } else if (key == 'n') {
    change.Action = AreaAction::Skip;
  } else if (key == 'l') {
    Draw_window(8, top, 72, top + 6, Config.WindowBg, Config.WindowFg, "Area pointer");
    const std::string question = "How many of the last messages of " + area + "? ";
    Write_at(12, top + 3, question);
    Text_color(Config.WindowHighlight);
    Cursor_on();
    const std::string typed = Number_field(12 + static_cast<int>(question.size()), top + 3, 5);
    Cursor_off();
    if (typed.empty() || typed == "65535") return;
    change.Action = AreaAction::Last;
    change.Count = std::stoi(typed);
  } else {
    return;
  }
  Ask_for(change);
}

}  // namespace

bool Area_flags_shown() { return Areas.Toreader || Area_change_count() > 0; }

bool Area_change_key(uint8_t key, int conference) {
  switch (key) {
    case Key::Ins:
    case '+': Change_subscription(conference, AreaAction::Add); return true;
    case 'p':
    case 'P': Change_subscription(conference, AreaAction::Yours); return true;
    case Key::Del:
    case '-': Change_subscription(conference, AreaAction::Drop); return true;
    case 'r':
    case 'R': Change_pointer(conference); return true;
    default: return false;
  }
}

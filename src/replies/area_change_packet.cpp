#include "replies/area_change_packet.h"

#include <cstring>
#include <ctime>
#include <sstream>

#include "host/dos_files.h"
#include "qwk/packet_model.h"
#include "qwk/toreader_file.h"
#include "replies/reply_long_fields.h"
#include "replies/reply_store.h"
#include "replies/write_reply.h"
#include "ui/text_utils.h"

namespace {

// Nine digits at most keep std::stoi in range: 999999999 fits an int, while ten digits could make
// it throw. An empty word fails too, so a missing number is caught here.
bool All_digits(const std::string& word) {
  if (word.empty() || word.size() > 9) return false;
  for (char c : word)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::string Todoor_lines(const std::vector<AreaChange>& changes) {
  std::string lines;
  for (const AreaChange& c : changes) {
    if (c.Route != AreaRoute::Todoor) continue;
    const std::string n = std::to_string(c.Conference);
    // The case of the argument matters when the lines are read back: Changes_of_todoor folds only
    // the keyword and looks for a capital D but a small a or p.
    switch (c.Action) {
      case AreaAction::Add: lines += "AREA " + n + " a\r\n"; break;
      case AreaAction::Yours: lines += "AREA " + n + " p\r\n"; break;
      case AreaAction::Drop: lines += "AREA " + n + " D\r\n"; break;
      case AreaAction::Resend: lines += "RESET " + n + "\r\n"; break;
      case AreaAction::Last: lines += "RESET " + n + " " + std::to_string(c.Count) + "\r\n"; break;
      case AreaAction::Skip: lines += "RESET " + n + " 0\r\n"; break;
    }
  }
  return lines;
}

// Resend and Last have no command and give an empty string; Change_of_control_message does not try
// them, so an empty subject matches nothing.
std::string Control_command(const AreaChange& change) {
  switch (change.Action) {
    case AreaAction::Add: return "ADD";
    case AreaAction::Yours: return "ADD YOURS";
    case AreaAction::Drop: return "DROP";
    case AreaAction::Skip: return "RESET";
    default: return "";
  }
}

QwkHeader Control_message_header(const AreaChange& change) {
  QwkHeader h;
  // Text fields are padded with blanks, so the whole block starts as blanks. The fields set
  // directly below would otherwise keep bytes of 0x20.
  std::memset(&h, ' ', sizeof h);
  Put_qwk_field(h.Number, sizeof h.Number, std::to_string(change.Conference));
  Put_reply_date(h);
  Put_qwk_field(h.To, sizeof h.To, change.ControlName);
  Put_qwk_field(h.From, sizeof h.From, Packet.UserName.str());
  Put_qwk_field(h.Subject, sizeof h.Subject, Control_command(change));
  // The count includes the header block itself: one header and one text block make 2.
  Put_qwk_field(h.Blocks, sizeof h.Blocks, "2");
  h.Active = '\xE1';
  h.Conference = static_cast<uint16_t>(change.Conference);
  h.LogicalNumber = 0;
  h.NetTag = 0;
  return h;
}

std::vector<AreaChange> Changes_of_todoor(const std::string& file) {
  std::vector<AreaChange> changes;
  std::istringstream lines(file);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string keyword, number, argument;
    // The CR that getline leaves is dropped here as white space, so "RESET 12" with its CR LF
    // still has an empty argument and becomes Resend.
    words >> keyword >> number >> argument;
    keyword = Upper_text(keyword);
    if (!All_digits(number) || std::stoi(number) > MaxConferenceNumber) continue;
    AreaChange c;
    c.Conference = std::stoi(number);
    c.Route = AreaRoute::Todoor;
    if (keyword == "AREA") {
      // The letter may stand anywhere in the argument, and D is tried first: "aD" is a Drop.
      if (argument.find('D') != std::string::npos) c.Action = AreaAction::Drop;
      else if (argument.find_first_of("ag") != std::string::npos) c.Action = AreaAction::Add;
      else if (argument.find('p') != std::string::npos) c.Action = AreaAction::Yours;
      else continue;
    } else if (keyword == "RESET") {
      if (argument.empty()) c.Action = AreaAction::Resend;
      else if (!All_digits(argument)) continue;
      else if (std::stoi(argument) == 0) c.Action = AreaAction::Skip;
      else {
        c.Action = AreaAction::Last;
        c.Count = std::stoi(argument);
      }
    } else {
      continue;
    }
    changes.push_back(c);
  }
  return changes;
}

bool Change_of_control_message(const QwkHeader& header, const std::string& text, const std::string& control_name,
                               AreaChange& change) {
  // Without a control name nothing matches; otherwise a message with a blank receiver would.
  if (control_name.empty() || Upper_text(Qwk_field_text(header.To, sizeof header.To)) != Upper_text(control_name))
    return false;
  if (text.find_first_not_of(" \r\n") != std::string::npos) return false;
  const std::string subject = Upper_text(Qwk_field_text(header.Subject, sizeof header.Subject));
  AreaChange c;
  c.Conference = header.Conference;
  c.Route = AreaRoute::Control;
  c.ControlName = control_name;
  // The subject is compared with what Control_command writes, so both directions share one table;
  // change is written only on a match.
  for (AreaAction action : {AreaAction::Add, AreaAction::Yours, AreaAction::Drop, AreaAction::Skip}) {
    c.Action = action;
    if (Control_command(c) == subject) {
      change = c;
      return true;
    }
  }
  return false;
}

std::size_t Take_area_changes_back(const std::string& todoor) {
  std::vector<AreaChange> back = Changes_of_todoor(todoor);
  bool taken = false;
  for (const ReplyHeader& reply : ReplyIndex) {
    AreaChange change;
    // Only a message to the control name can be one: the others' texts
    // stay unread.
    if (!Change_of_control_message(reply.Block, "", Areas.ControlName, change)) continue;
    // A text that cannot be read counts as "x", which is not blank, so the message stays an
    // ordinary reply and is not deleted.
    const std::string text = Read_whole_file(Reply_text_path(reply.Number)).value_or("x");
    if (!Change_of_control_message(reply.Block, text, Areas.ControlName, change)) continue;
    // Not a reply the user wrote: it leaves no count of messages written.
    Delete_file(Reply_text_path(reply.Number));
    Delete_file(Reply_header_path(reply.Number));
    Delete_file(Reply_long_fields_path(reply.Number));
    back.push_back(change);
    taken = true;
  }
  Merge_area_changes(back);
  // Reloading waits until the loop over ReplyIndex has ended, and is needed only when files were
  // deleted.
  if (taken) Load_replyindex();
  return back.size();
}

void Merge_area_changes(const std::vector<AreaChange>& more) {
  if (more.empty()) return;
  std::vector<AreaChange> changes = Load_area_changes();
  // Each change is added before the next is compared, so of two in the list for one area and kind
  // the later wins.
  for (const AreaChange& c : more) {
    for (auto it = changes.begin(); it != changes.end();) {
      if (it->Conference == c.Conference && Is_subscription(it->Action) == Is_subscription(c.Action))
        it = changes.erase(it);
      else
        ++it;
    }
    changes.push_back(c);
  }
  Store_area_changes(changes);
}

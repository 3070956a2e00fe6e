// The pending area changes on disk. The file is small (at most two lines an
// area) and read whenever it is needed, so the store on disk is the whole
// state, as for replies.
#include "reader/area_changes.h"

#include <optional>
#include <sstream>

#include "host/dos_files.h"
#include "host/fatal.h"
#include "host/replace_file.h"
#include "qwk/packet_model.h"
#include "qwk/toreader_file.h"
#include "state/config_record.h"
#include "ui/file_utils.h"

namespace {

struct ActionName {
  AreaAction Action;
  const char* Name;
};

// The words stored in areas.chg, used both for writing and for reading. Changing one makes lines
// already on disk unreadable, and the parser passes over those.
constexpr ActionName ActionNames[] = {
    {AreaAction::Add, "ADD"},       {AreaAction::Yours, "YOURS"}, {AreaAction::Drop, "DROP"},
    {AreaAction::Resend, "RESEND"}, {AreaAction::Last, "LAST"},   {AreaAction::Skip, "SKIP"},
};

const char* Name_of(AreaAction action) {
  for (const ActionName& a : ActionNames)
    if (a.Action == action) return a.Name;
  return "ADD";
}

// The match is exact, upper case included; no match makes the parser skip the line.
std::optional<AreaAction> Action_named(const std::string& name) {
  for (const ActionName& a : ActionNames)
    if (name == a.Name) return a.Action;
  return std::nullopt;
}

// Nine digits at most, so std::stoi can neither throw nor overflow on a word that passes:
// 999999999 still fits an int. A sign is refused, which rules out negative conferences and counts.
bool Digits(const std::string& word) {
  if (word.empty() || word.size() > 9) return false;
  for (char c : word)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

uint16_t AreaChangesLetGo = 0;

std::string Area_changes_path() { return Config.RepWorkDir.str() + "/areas.chg"; }

bool Is_subscription(AreaAction action) {
  return action == AreaAction::Add || action == AreaAction::Yours || action == AreaAction::Drop;
}

std::vector<AreaChange> Parse_area_changes(const std::string& file) {
  std::vector<AreaChange> changes;
  std::istringstream lines(file);
  for (std::string line; std::getline(lines, line);) {
    // The carriage return has to go before the control name is read: that name is taken to the end
    // of the line and would keep it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string conference, action, count, route;
    words >> conference >> action >> count >> route;
    std::optional<AreaAction> named = Action_named(action);
    if (!Digits(conference) || !named || !Digits(count) || (route != "TODOOR" && route != "CONTROL")) continue;
    AreaChange change;
    change.Conference = std::stoi(conference);
    change.Action = *named;
    change.Count = std::stoi(count);
    change.Route = route == "TODOOR" ? AreaRoute::Todoor : AreaRoute::Control;
    // The control name comes last on the line and may contain spaces: "12 DROP 0 CONTROL Area
    // Manager" gives "Area Manager". A CONTROL line without a name is dropped.
    if (change.Route == AreaRoute::Control) {
      std::string name;
      std::getline(words, name);
      std::size_t first = name.find_first_not_of(' ');
      change.ControlName = first == std::string::npos ? "" : name.substr(first);
      if (change.ControlName.empty()) continue;
    }
    if (change.Conference > MaxConferenceNumber) continue;
    changes.push_back(change);
  }
  return changes;
}

std::string Area_changes_text(const std::vector<AreaChange>& changes) {
  std::string text;
  for (const AreaChange& c : changes) {
    text += std::to_string(c.Conference) + " " + Name_of(c.Action) + " " + std::to_string(c.Count) + " " +
            (c.Route == AreaRoute::Todoor ? "TODOOR" : "CONTROL");
    if (c.Route == AreaRoute::Control) text += " " + c.ControlName;
    text += "\r\n";
  }
  return text;
}

// A file that exists but cannot be read also counts as no changes.
std::vector<AreaChange> Load_area_changes() {
  const std::string path = Area_changes_path();
  if (!File_is_regular(path)) return {};
  return Parse_area_changes(Read_whole_file(path).value_or(""));
}

std::size_t Area_change_count() { return Load_area_changes().size(); }

void Store_area_changes(const std::vector<AreaChange>& changes) {
  const std::string path = Area_changes_path();
  // The old count comes from the disk, so this must precede the write. Taking back one of three
  // changes leaves 2 < 3 and raises the counter; replacing one by another leaves the number alone
  // and does not.
  if (changes.size() < Area_change_count()) ++AreaChangesLetGo;
  if (changes.empty()) {
    // The wildcard delete that follows empties the whole directory, so it is held back while any
    // .hdr file is there.
    Delete_file(path);
    // Like the last reply deleted: nothing left, nothing to name.
    if (Count_files(Config.RepWorkDir.str() + "/*.hdr") == 0) Delete_files(Config.RepWorkDir, "*.*");
    return;
  }
  if (!Replace_file(path, Area_changes_text(changes))) Run_time_error("write", path);
  // An empty file whose name alone tells which BBS the store belongs to. One already there is left
  // as it is, and failing to write either file ends in Run_time_error.
  const std::string marker = Config.RepWorkDir.str() + "/" + Packet.BbsId.str() + ".id";
  if (!File_is_regular(marker) && !Replace_file(marker, "")) Run_time_error("write", marker);
}

// Starts from the packet's letter, or ' ' for an area without flags, and applies the area's
// changes in order. `pending` is set by pointer changes as well: an area at 'a' with only a SKIP
// waiting returns 'a' with pending true.
char Subscription_after_changes(int conference, const std::vector<AreaChange>& changes, bool& pending) {
  const AreaFlags* flags = Area_flags(conference);
  char subscribed = flags ? flags->Subscribed : ' ';
  pending = false;
  for (const AreaChange& c : changes) {
    if (c.Conference != conference) continue;
    pending = true;
    if (c.Action == AreaAction::Add) subscribed = 'a';
    else if (c.Action == AreaAction::Yours) subscribed = 'p';
    else if (c.Action == AreaAction::Drop) subscribed = ' ';
  }
  return subscribed;
}

std::string Area_change_text(const AreaChange& change) {
  switch (change.Action) {
    case AreaAction::Add: return "Subscribe: all messages";
    case AreaAction::Yours: return "Subscribe: messages to you";
    case AreaAction::Drop: return "Drop the area";
    case AreaAction::Resend: return "Send all messages again";
    case AreaAction::Last: return "Send the last " + std::to_string(change.Count) + " again";
    case AreaAction::Skip: return "Mark all as read";
  }
  return "";
}

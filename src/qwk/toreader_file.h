// What a packet says about the user's areas and how the BBS takes changes
// to them from the reader.
//
// TOREADER.EXT (QWKE packets) holds an "AREA <conference> <flags>" line per
// area the user can read: flag letters, case-sensitive, of which the reader
// keeps a (subscribed, all messages), p (subscribed, only messages to the
// user), g (subscribed, to the user and to all), R (read-only) and F
// (forced: the BBS scans it whatever the user says); other letters and
// other lines are passed over. A QWKE BBS takes area changes back in the
// reply packet's TODOOR.EXT.
//
// Without it, door.id may name a CONTROLNAME and the CONTROLTYPE commands
// it takes: a message to that name, posted in the area, whose subject is
// the command (ADD, DROP, RESET ...).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

struct AreaFlags {
  char Subscribed = ' ';  // 'a', 'p', 'g' or ' ' (not subscribed)
  bool ReadOnly = false;  // R
  bool Forced = false;    // F
};

struct PacketAreas {
  bool Toreader = false;                 // the packet holds TOREADER.EXT
  std::map<int, AreaFlags> Areas;        // by conference number, as TOREADER.EXT lists them
  std::string ControlName;               // door.id's CONTROLNAME, as written; empty when none
  std::set<std::string> ControlTypes;    // door.id's CONTROLTYPE values, upper case
};

extern PacketAreas Areas;

// The AREA lines of a TOREADER.EXT (CR LF or LF line ends, blanks or tabs
// between the fields); an area listed twice keeps its first line.
std::map<int, AreaFlags> Parse_toreader(std::string_view file);
// door.id's CONTROLNAME and CONTROLTYPE lines ("KEY = value", the key in
// any case); the other lines are passed over.
void Parse_door_controls(std::string_view file, PacketAreas& areas);

// Reads TOREADER.EXT and door.id from the current directory (the unpacked
// packet); a packet without them leaves Areas empty.
void Load_packet_areas();
void Free_packet_areas();

// The flags of a conference; nullptr when TOREADER.EXT does not list it.
const AreaFlags* Area_flags(int conference);
// Whether the BBS takes a control message of that command (door.id lists
// it under a CONTROLNAME).
bool Takes_control(const std::string& command);

// Moving between related messages: followers, the message replied to, the
// user's own mail, and the history of messages left; plus the personal
// table the personal-message list shows.
//
// Messages are MessageIndex positions (from 0). Every search reads headers
// one by one from messages.dat in TempDir through a MessagesFile of its own
// (while the reader runs, all of them share its map of the file). The
// one thing kept between calls is whether every header names its index
// entry's conference (Packet.HeaderConferences): then a search within a
// conference passes the other conferences' messages by unread. A header the
// index points past the end of messages.dat has empty fields and belongs to
// no conference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qwk/qwk_header.h"
#include "state/fixed_text.h"

// One message addressed to the user, 86 bytes. The first 84 bytes are laid
// out as a ShortInfo, but From and To keep their letter case.
#pragma pack(push, 1)
struct PersonalEntry {
  Text<25> From;
  Text<25> To;
  Text<25> Subject;  // reply prefix removed when StripRe is on
  uint16_t Conference;
  int32_t Number;    // 0 when the header's number is not a number
  uint16_t Index;    // position in MessageIndex
};
#pragma pack(pop)

static_assert(sizeof(PersonalEntry) == 86);
static_assert(offsetof(PersonalEntry, From) == 0);
static_assert(offsetof(PersonalEntry, To) == 26);
static_assert(offsetof(PersonalEntry, Subject) == 52);
static_assert(offsetof(PersonalEntry, Conference) == 78);
static_assert(offsetof(PersonalEntry, Number) == 80);
static_assert(offsetof(PersonalEntry, Index) == 84);

// The messages addressed to the user, in reading order; built when the
// reader starts, cleared by the packet manager when it closes the packet.
extern std::vector<PersonalEntry> PersonalTable;

// The bookkeeping of every move away from message i: history, read flag,
// ROT13 off.
void Leave_message(int32_t i);

// First message at or after start from or to UserName, ignoring case; -1 if none.
int32_t Find_personal(int32_t start);
// First message at or after start whose To is name, ignoring case; -1 if none.
int32_t Find_addressed_to(int32_t start, const std::string& name);
// How many messages Find_personal finds: PersonalTotal.
int32_t Count_personal();
// How many messages are addressed to UserName: PersonalCount.
int32_t Count_addressed_to();
// Fills PersonalTable with up to PersonalCount entries; empty when it is 0.
void Build_personal_table();

// The personal list holds at most this many messages; with more addressed
// to the user it shows none, and both counts are 0.
constexpr uint16_t MaxPersonalCount = 750;

// PersonalTotal, PersonalCount and PersonalTable for a packet opened the
// first time, in one walk over the headers: the counts as Count_personal
// and Count_addressed_to take them, held to MaxPersonalCount, and the table
// Build_personal_table then makes.
void Count_personal_mail();

// The entry of message `index` from its header block.
PersonalEntry Make_personal_entry(const QwkHeader& header, uint16_t index);

// The first message of conference c in reading order; -1 if it has none.
int32_t Conference_start(uint16_t conference);
// The (k + 1)-th message of the conference that replies to message `number`; -1 if none.
// With the message's Message-ID, a message whose reference is 0 or names
// no message of the conference replies to it when its In-Reply-To is that id.
int32_t Find_follower(uint16_t conference, int32_t number, int32_t k, const std::string& message_id = {});
// The message of the conference with that message number; -1 if none.
int32_t Find_by_number(uint16_t conference, int32_t number);
// The message that message i answers: the one its reference names in its
// conference, else the one of the conference its In-Reply-To names; -1 if
// the packet holds neither.
int32_t Find_original(int32_t i);
// The Message-ID of message i; empty when it has none.
std::string Message_id_of(int32_t i);
// The message of the conference whose header lies at block; -1 if none.
int32_t Find_by_block(uint16_t conference, int32_t block);

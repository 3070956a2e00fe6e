// What the message lists share: lines built by inserting fields into a run
// of blanks, the window of personal and marked entries with its keys, the
// notice of an empty list, and entries read from header blocks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "qwk/long_headers.h"
#include "reader/thread_navigation.h"

// Inserts field before column (from 1), shifting the rest of the line to
// the right; past the end it is appended.
void Insert_field(std::string& line, int column, const std::string& field);

// The sender, receiver and subject a list shows of an entry: the long ones
// of HEADERS.DAT where the packet has them, as the message list takes them
// (the subject without its reply prefix when StripRe is on), and each in
// its own characters for a message in another charset, long or not (empty
// otherwise).
struct EntryFields {
  std::string From, To, Subject;
  MessageChars OwnFrom, OwnTo, OwnSubject;
};
EntryFields Entry_fields(const PersonalEntry& entry);

// Goto_xy, then text with the header fields in their own characters where
// it holds them, every other byte as its glyph, one cell each.
void Write_fields_at(int column, int row, const std::string& text, std::initializer_list<const MessageChars*> fields);

// "#" + number + " (" + conference + " " + name cut to 20 + ")", from +
// " => " + to and "S: " + subject at columns 1, 23 and 54 of a 75-character
// line.
std::string Entry_line(const PersonalEntry& entry, const EntryFields& fields);

// The entry of message i from its header block; blank fields when the
// index or its header lies outside messages.dat. False on a read error.
bool Read_entry(DosFile& messages, int32_t i, PersonalEntry& entry);

struct EntryChoice {
  int32_t Message;   // the chosen message, -1 for none
  bool Unmark;       // "u" was pressed on the highlighted entry
  int32_t Highlight; // the entry highlighted when the list closed
};

// The window of personal or marked entries, starting on entry highlight.
// With unmark_key, "u" closes the list and reports it.
EntryChoice Run_entry_list(const std::string& title, const std::vector<PersonalEntry>& entries, int highlight,
                           bool unmark_key);

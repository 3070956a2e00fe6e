// A reply packet as a BBS imports it: the rules its message file and
// HEADERS.DAT must hold for every reply to arrive as written. Each broken
// rule comes back as one line naming the message (by the offset of its
// header block) and the rule; none for a packet the BBS takes whole.
//
// Message file: at least one block and whole blocks; block 0 the BBS
// identifier padded with blanks; per message a status of " ", "+" or "*",
// the conference left-justified in bytes 1-7 and the same in the binary
// bytes 123-124, a date mm-dd-yy and a time hh:mm, a reference left-justified
// or blank and at most 7FFFFFh, a left-justified block count of at least 2
// that the file holds, E1h at byte 122; no CR anywhere in a text, no LF in a
// text that is not UTF-8, and no first line starting with "@" (the BBS would
// take it for a kludge line).
//
// HEADERS.DAT: one section per message, named by its header's offset in
// lowercase hexadecimal, and none for anything else; no key twice; the keys
// Conference (equal to bytes 1-7), WhenWritten (a local time, its offset and
// a zone code that is not 0 and says the same offset), To, Subject and
// Editor in every section; the To and Subject the header fields hold the
// first 25 characters of (for a reply that is not UTF-8); In-Reply-To, when
// there, an id in angle brackets; Utf8 only as "true", with a text that is
// valid UTF-8; never Message-ID, Sender, WhenImported, WhenExported or
// ExportedFrom, which the BBS sets itself or takes for a stranger's.
//
// Votes, as the BBS's import reads them: a header of status "V" with the
// conference in bytes 1-7 (and 123-124) and a block count of exactly 1,
// no text and no HEADERS.DAT section; in VOTING.DAT an empty section named
// by its offset, right after it "[vote:<id>]" with an id no other ballot
// has, exactly one of UpVote, DownVote (as "true") or Votes (answers
// chosen), In-Reply-To (an id, one ballot per target), Sender, Conference
// (equal to bytes 1-7) and WhenWritten (as above), no key twice. A
// VOTING.DAT section that belongs to no vote is a fault, as is a message
// file without block 0: a packet of votes alone still needs its message
// file.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> Rep_faults(const std::string& bbs_id, const std::string& msg, const std::string& headers);
// The same, and the votes of VOTING.DAT.
std::vector<std::string> Rep_faults(const std::string& bbs_id, const std::string& msg, const std::string& headers,
                                    const std::string& voting);

// The same, and the area changes as the BBS reads them. TODOOR.EXT holds
// only "AREA <n> <flags>" lines whose flags say one of D, a, g or p, and
// "RESET <n>" or "RESET <n> <count>" lines, n a conference number, CR LF
// or LF ended. A message to the control name (door.id's CONTROLNAME) is
// a command, not a post: its subject, at most 25 characters and the same
// in HEADERS.DAT, must be one the BBS runs (ADD, ADD YOURS, YOURS, DROP,
// RESET, each perhaps with an argument), its text empty, and an ADD, YOURS,
// DROP or RESET posted in the area it is for, never in conference 0 (mail).
// A packet whose only content is TODOOR.EXT still needs its message file:
// `msg` is empty when the packet had none.
std::vector<std::string> Rep_faults(const std::string& bbs_id, const std::string& msg, const std::string& headers,
                                    const std::string& todoor, const std::string& control_name,
                                    const std::string& voting = "");

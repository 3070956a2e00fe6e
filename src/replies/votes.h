// Votes the user casts, kept in the reply store like replies until a reply
// packet takes them: a vote n is n.hdr, whose header block has status "V"
// and a block count of 1, and n.txt, its ballot's section of the reply
// packet's VOTING.DAT, "[vote:<id>]" and its lines:
//
//   [vote:<69A1B2C3.4.zantrel@testbbs>]
//   UpVote = true            (or DownVote = true, or Votes = 0x5 for a poll)
//   In-Reply-To: <the Message-ID of the message or poll voted on>
//   WhenWritten: 20261226034500-0500  212c
//   Sender: <the name the BBS knows the user by>
//   Conference: 7
//
// The reply packet writes the header alone into the message file and the
// section after one named by that header's offset into VOTING.DAT, as the
// BBS looks a ballot up. The BBS takes one ballot per voter and message:
// a second vote on the same message replaces the one not yet sent, and
// one sent in an earlier reply packet cannot be changed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qwk/qwk_header.h"
#include "replies/reply_store.h"

constexpr const char* VotingFile = "VOTING.DAT";

// The command "vote": on a poll asks for the answers, on any other message
// whether up or down, and keeps the ballot in the reply store.
void Vote(const std::string& line, const std::string& rest);

bool Is_vote(const QwkHeader& header);

// "Vote up", "Vote down", "Vote for 1, 3": what vote n casts.
std::string Vote_list_text(int n);
// What the store's vote on the target casts, as Vote_list_text; "" for none.
std::string Waiting_vote_text(const std::string& target);

// The section the reply packet's VOTING.DAT gives the vote whose header
// lies at `offset`: "[80]", then the vote's own lines, then a blank line.
std::string Vote_voting_section(int64_t offset, const std::string& text);

// The lines of the ballot section that follows the section named by
// `offset` in a VOTING.DAT, CR LF ended; empty when there is none.
std::string Voting_entry(std::string_view voting, int64_t offset);

// The VOTING.DAT sections of a reply packet's votes, as Vote_voting_section
// gives them, for the messages at those places that are votes.
std::string Voting_sections_of(std::string_view voting, const std::vector<QwkMessagePlace>& places,
                               std::string_view messages);

// Remembers every vote of the store as sent to the BBS of that id, so no
// second ballot goes to the same message; false when the BBS's vote file
// cannot be written.
bool Remember_sent_votes(const std::string& bbs_id);

// The votes of a BBS counted across its packets. A packet holds only the
// ballots cast since the last one, often on older messages and polls, so
// every ballot a packet brings is kept in ProgramDir/<BbsId>.vot, next to
// the BBS's .inf, once by its own Message-ID; the counts of a message or
// poll are those of all the ballots kept for it. The file also keeps the
// polls that were closed and the ballots this reader has sent, since the
// BBS takes one ballot per voter and target.
//
// The file is text, one entry a line, its fields parted by tabs:
//   ballot <ballot id> <target id> <choice> <voter>
//   closed <closure id> <poll id>
//   sent <target id> <choice>
// where a choice is "up", "down" or the answers' bits as "0x" hex.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "qwk/voting_file.h"

struct VoteCounts {
  uint32_t Up = 0, Down = 0;
  uint32_t Voters = 0;  // poll ballots
  std::array<uint32_t, MaxPollAnswers> Answers{};
};

// ProgramDir + "/" + the safe BbsId of the open packet + ".vot".
std::string Vote_tallies_path();

// Reads the BBS's file and adds the open packet's ballots and closures to
// it; the file is written again only when the packet brought new ones.
void Load_vote_tallies();
void Free_vote_tallies();

// The counts of the message or poll with that Message-ID.
VoteCounts Votes_on(const std::string& id);
// "+3 -1" for a message with votes, empty for one without.
std::string Vote_score_text(const std::string& id);
bool Poll_closed(const std::string& poll_id);
// Whether a kept ballot of `voter` (any case) is on the target.
bool Voted_by(const std::string& id, const std::string& voter);
// The choice this reader sent on the target in an earlier reply packet;
// empty when none.
std::string Sent_ballot(const std::string& id);
// How many targets this reader has sent a ballot on.
std::size_t Sent_ballot_count();
// Remembers the ballots sent in a reply packet to the BBS of that id (the
// open packet's or another's); false when its file cannot be written.
struct SentBallot {
  std::string Target, Choice;
};
bool Remember_sent_ballots(const std::string& bbs_id, const std::vector<SentBallot>& ballots);

// A choice as the file and a ballot's section say it: "up", "down", "0x5".
std::string Choice_of(const VotingSection& ballot);

// What the reply store holds for the target and has not sent yet, as the
// reply list names it ("Vote for 1, 3"); "" while it holds none. The
// replies, which keep the store, set it at start-up.
extern std::string (*Waiting_vote_on)(const std::string& target);

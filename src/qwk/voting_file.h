// VOTING.DAT, which today's BBSes add to a packet: its polls, the ballots
// cast on polls and messages, and the closures of polls.
//
// Each poll, ballot and closure is a one-block header in messages.dat with
// status "V" (no .ndx file lists it) and two sections here: an empty one
// named by that header's offset in hexadecimal ("[2580]"), then its own,
// "[poll:<id>]", "[vote:<id>]" or "[close:<id>]", named by its own
// Message-ID. A ballot's In-Reply-To names what it votes on. Keys are
// "Key = value" or "Key: value", any case, the first of a key counting.
//
// The polls of the open packet are shown as messages of their conference:
// their header blocks join the message index, and their text is made from
// their section with the running count of every answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

constexpr int MaxPollAnswers = 16;

enum class VotingKind : uint8_t { Poll, Ballot, Closure };

struct VotingSection {
  VotingKind Kind = VotingKind::Ballot;
  int32_t Block = 0;   // its "V" header in messages.dat; 0 when no offset section named it
  std::string Id;      // its own Message-ID, from the section's name
  bool Utf8 = false;   // the poll's texts are UTF-8
  int32_t MaxVotes = 0;  // answers a voter may choose; 0 when the poll does not say
  int32_t Results = 0;   // 0 after voting, 1 always, 2 once closed, 3 to the pollster only
  std::vector<std::string> Comments;
  std::vector<std::string> Answers;  // PollAnswer0 ..; at most MaxPollAnswers
  std::string Subject, InReplyTo, WhenWritten, Sender;
  int32_t Conference = -1;  // -1 when the section does not say
  uint32_t Votes = 0;       // a poll ballot's answers, bit i for answer i
  bool UpVote = false, DownVote = false;
};

// The poll, ballot and closure sections of a VOTING.DAT in file order.
// Sections of other names, keys not read and lines that make no sense are
// passed over.
std::vector<VotingSection> Parse_voting_file(std::string_view file);

// The open packet's polls by header block, and its ballots and closures.
extern std::unordered_map<int32_t, VotingSection> PacketPolls;
extern std::vector<VotingSection> PacketBallots;

// Reads voting.dat from the current directory when it is there: each poll
// whose "V" header lies in messages.dat joins the message index at the end
// of its conference, with its question as long subject and its author as
// long sender. Never fatal.
void Load_voting_file();
void Free_voting_file();

// The poll whose header is at block, or nullptr.
const VotingSection* Poll_at(int32_t block);

// The name the BBS knows the user by when votes are counted: TOREADER.EXT's
// ALIAS, else the user name of control.dat.
const std::string& Voter_name();

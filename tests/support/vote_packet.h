// A packet of today's BBS with polls and votes, as such a BBS packs it:
// messages.dat holds two messages of conference 7 and, after them, a
// one-block "V" header for the poll and for every ballot, which no .ndx
// file lists; HEADERS.DAT gives the messages their Message-IDs and
// VOTING.DAT holds the poll and the ballots.
//
//   message  #100 at [80]   <100.general@testbbs>
//   message  #101 at [180]  <101.general@testbbs>
//   poll     #102 at [280]  <102.general@testbbs> "Do you read your mail offline today" Yes / No
//   ballots  at [300], [380], ...: the given ones, in order
#pragma once

#include <string>
#include <vector>

#include "support/packet_builder.h"

struct TestBallot {
  std::string Id;      // "<...>"
  std::string Target;  // the In-Reply-To
  std::string Choice;  // "UpVote = true", "DownVote = true", "Votes = 0x1"
  std::string Sender;
};

constexpr const char* TestPollId = "<102.general@testbbs>";
constexpr const char* TestMessageId = "<100.general@testbbs>";
constexpr const char* TestSecondId = "<101.general@testbbs>";

// The poll's section keys before its own (Utf8 false, answers Yes and No,
// the subject), which they outweigh; "MaxVotes = 1\nResults = 1\n" unless given.
// `more` goes at the end of VOTING.DAT as it is.
PacketBuilder Vote_packet(const std::vector<TestBallot>& ballots, bool with_poll = true,
                          const std::string& poll_keys = "MaxVotes = 1\nResults = 1\n", const std::string& more = "");

// Three ballots on the poll (Yes 1, No 2) and three on message #100 (+2 -1).
std::vector<TestBallot> Test_ballots();

// VOTING.DAT as today's BBSes write it: polls, ballots and closures, each
// after the section named by its header's offset.
#include <gtest/gtest.h>

#include "qwk/voting_file.h"

// Parses whole files held in strings and checks the sections that come back in file order. The
// first test mixes line ends, "=" and ":" as separators, and decimal and hexadecimal numbers; the
// second feeds broken or out-of-range input.
TEST(VotingFile, SectionsAndKeys) {
  const std::vector<VotingSection> s = Parse_voting_file(
      "[2580]\n[poll:<1.a@b>]\nUtf8 = true\nMaxVotes = 2\nResults = 3\nComment0 = Pick\nPollAnswer0 = Yes\n"
      "PollAnswer2 = Maybe\npollanswer0 = Twice\nSubject: Q?\nSender: Pat\nConference: 4001\n\n"
      "[2600]\r\n[vote:<2.a@b>]\r\nVotes = 0x5\r\nIn-Reply-To: <1.a@b>\r\nWhenWritten:  20251231165749-0500  412c\r\n"
      "[other]\n[vote:<3.a@b>]\nUpVote = true\nIn-Reply-To: <9.a@b>\n"
      "[vote:<4.a@b>]\nDownVote: yes\nVotes = 7\n[close:<5.a@b>]\nIn-Reply-To: <1.a@b>\n"
      "[vote:]\nUpVote = true\n[2680]\n; a comment\n!eof\n[vote:<6.a@b>]\n");
  // The poll, three ballots and the closure: "[vote:]" has no id and adds no section, and the
  // ballot after "!eof" is not read.
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0].Kind, VotingKind::Poll);
  // The offset is hexadecimal and blocks count from 1: 0x2580 is 9600, 9600 / 128 is 75, so block
  // 76.
  EXPECT_EQ(s[0].Block, 0x2580 / 128 + 1);
  EXPECT_EQ(s[0].Id, "<1.a@b>");
  EXPECT_TRUE(s[0].Utf8);
  EXPECT_EQ(s[0].MaxVotes, 2);
  EXPECT_EQ(s[0].Results, 3);
  EXPECT_EQ(s[0].Comments, std::vector<std::string>{"Pick"});
  // A hole keeps its place, so ballot bits still name the right answers.
  EXPECT_EQ(s[0].Answers, (std::vector<std::string>{"Yes", "", "Maybe"}));
  EXPECT_EQ(s[0].Subject, "Q?");
  EXPECT_EQ(s[0].Sender, "Pat");
  EXPECT_EQ(s[0].Conference, 4001);

  EXPECT_EQ(s[1].Kind, VotingKind::Ballot);
  EXPECT_EQ(s[1].Block, 0x2600 / 128 + 1);
  EXPECT_EQ(s[1].Votes, 5u);
  EXPECT_EQ(s[1].InReplyTo, "<1.a@b>");
  EXPECT_EQ(s[1].WhenWritten, "20251231165749-0500  412c");
  // Without a Conference line the field is -1, as 0 can be a real conference.
  EXPECT_EQ(s[1].Conference, -1);

  // No offset section right before it: no header.
  EXPECT_EQ(s[2].Block, 0);
  EXPECT_TRUE(s[2].UpVote);
  EXPECT_TRUE(s[3].DownVote);
  EXPECT_EQ(s[3].Votes, 7u);
  EXPECT_EQ(s[4].Kind, VotingKind::Closure);
  EXPECT_EQ(s[4].InReplyTo, "<1.a@b>");
}

TEST(VotingFile, StrangersBytesReadAsNothing) {
  for (const char* file : {"", "[", "]", "[poll:", "[80]\n[80]\n", "Votes = 0x1\n", "[vote:<1>]\nVotes=99999999999999999999\n",
                           "[poll:<1>]\nPollAnswer99 = x\nPollAnswer16 = y\nComment999 = z\n"}) {
    SCOPED_TRACE(file);
    for (const VotingSection& s : Parse_voting_file(file)) {
      EXPECT_LE(s.Answers.size(), static_cast<std::size_t>(MaxPollAnswers));
      // Answer numbers 16 and 99 are dropped instead of growing the list; input that yields no
      // section skips both checks and only has to return.
      EXPECT_TRUE(s.Answers.empty());
    }
  }
}

// Polls and votes of a packet: a poll reads as a message of its conference
// with its answers and their counts, a message shows the up and down votes
// cast on it, and the counts of one packet add to those of the next.
#include <gtest/gtest.h>

#include <filesystem>

#include "qwk/packet_model.h"
#include "qwk/qwk_loader.h"
#include "records/message_flags.h"
#include "state/config_record.h"
#include "support/headless_run.h"
#include "support/reader_run.h"
#include "support/temp_dir.h"
#include "support/vote_packet.h"

namespace {

std::string Bar(int filled) {
  std::string bar;
  for (int k = 0; k < 20; ++k) bar += k < filled ? "█" : "░";
  return bar;
}

std::string Answer_row(int n, const std::string& answer, int filled, int count) {
  std::string row = "  " + std::to_string(n) + ". " + answer + std::string(36 - answer.size(), ' ') + " " + Bar(filled);
  std::string tally = std::to_string(count);
  return row + std::string(6 - tally.size(), ' ') + tally;
}

}  // namespace

TEST(PollsScreen, PollIsAMessageWithItsCounts) {
  ReaderRun run(Vote_packet(Test_ballots()));
  run.keys().snap("message");
  run.keys().type("<Enter>");
  run.keys().snap("second");
  run.keys().type("<Enter>");
  run.keys().snap("poll");
  run.start();
  // The ballots' headers are no messages: two messages and the poll.
  const VideoMemory& message = run.snapshot("message");
  EXPECT_NE(Screen_row(message, 1).find("msg 1/3 (1/3)"), std::string::npos);
  EXPECT_EQ(Screen_row(message, 2), " (7) General  #100   02.01.99  12:00   ()  (unread)  +2 -1");
  EXPECT_EQ(Screen_row(run.snapshot("second"), 2), " (7) General  #101   02.01.99  12:00   ()  (unread)");

  const VideoMemory& poll = run.snapshot("poll");
  EXPECT_NE(Screen_row(poll, 1).find("msg 3/3 (3/3)"), std::string::npos);
  EXPECT_EQ(Screen_row(poll, 2), " (7) General  #102   31.12.25  16:57   (-)  (poll)");
  EXPECT_EQ(Screen_row(poll, 3), " AMESSYROOM =>");
  EXPECT_EQ(Screen_row(poll, 4), " Subject: Do you read your mail offline today");
  EXPECT_EQ(Screen_row(poll, 5), "Do you read your mail offline today");
  EXPECT_EQ(Screen_row(poll, 6), "");
  EXPECT_EQ(Screen_row(poll, 7), Answer_row(1, "Yes", 7, 1));
  EXPECT_EQ(Screen_row(poll, 8), Answer_row(2, "No", 13, 2));
  EXPECT_EQ(Screen_row(poll, 9), "");
  EXPECT_EQ(Screen_row(poll, 10), "3 voters.");
  EXPECT_EQ(Screen_row(poll, 11), "You may choose one answer: press Alt-V to vote.");
}

// Results decides who sees the counts; a closure closes the poll.
TEST(PollsScreen, ResultsRuleAndClosure) {
  struct Case {
    std::string keys;
    std::vector<TestBallot> extra;
    std::string row7, row10, row11;
  } cases[] = {
      {"MaxVotes = 2\n", {}, "  1. Yes", "The counts are shown once you have voted.",
       "You may choose up to 2 answers: press Alt-V to vote."},
      {"Results = 2\n", {}, "  1. Yes", "The counts are shown when the poll is closed.",
       "You may choose one answer: press Alt-V to vote."},
      {"Results = 3\n", {}, "  1. Yes", "Only the author of the poll sees the counts.",
       "You may choose one answer: press Alt-V to vote."},
      // The user's own ballot, by the name the BBS counts: the counts show.
      {"", {{"<207.general@testbbs>", TestPollId, "Votes = 0x1", "JANE DOE"}}, Answer_row(1, "Yes", 10, 2),
       "4 voters.", "You have voted in this poll."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + c.row11);
    std::vector<TestBallot> ballots = Test_ballots();
    ballots.insert(ballots.end(), c.extra.begin(), c.extra.end());
    ReaderRun run(Vote_packet(ballots, true, c.keys));
    run.keys().type("<Enter><Enter>");
    run.keys().snap("poll");
    run.start();
    EXPECT_EQ(Screen_row(run.snapshot("poll"), 7), c.row7);
    EXPECT_EQ(Screen_row(run.snapshot("poll"), 10), c.row10);
    EXPECT_EQ(Screen_row(run.snapshot("poll"), 11), c.row11);
  }
  // A closure: the counts are there for all once the poll is closed.
  ReaderRun run(Vote_packet(Test_ballots(), true, "Results = 2\n",
                            std::string("[close:<210.general@testbbs>]\nIn-Reply-To: ") + TestPollId +
                                "\nSender: Amessyroom\nConference: 7\n"));
  run.keys().type("<Enter><Enter>");
  run.keys().snap("poll");
  run.start();
  EXPECT_EQ(Screen_row(run.snapshot("poll"), 7), Answer_row(1, "Yes", 7, 1));
  EXPECT_EQ(Screen_row(run.snapshot("poll"), 10), "3 voters.");
  EXPECT_EQ(Screen_row(run.snapshot("poll"), 11), "This poll is closed.");
}

// Ballots the next packet brings add to the counts kept from the last:
// the same ballot twice counts once, a message voted on in an older packet
// shows the new total when that packet is read again.
TEST(PollsScreen, CountsAddAcrossPackets) {
  std::string kept;
  {
    ReaderRun first(Vote_packet(Test_ballots()));
    first.start();
    kept = Read_file(first.home() + "/TESTBBS.vot");
  }
  EXPECT_NE(kept.find("ballot\t<204.general@testbbs>\t<100.general@testbbs>\tup\tDave\n"), std::string::npos);
  EXPECT_NE(kept.find("ballot\t<201.general@testbbs>\t<102.general@testbbs>\t0x1\tAlice\n"), std::string::npos);
  {
    // Without the poll or message #100: one ballot again, two new ones.
    ReaderRun later(Vote_packet({Test_ballots()[3],
                                 {"<208.general@testbbs>", TestMessageId, "UpVote = true", "Gus"},
                                 {"<209.general@testbbs>", TestPollId, "Votes = 0x1", "Hal"}},
                                false));
    Write_file(later.home() + "/TESTBBS.vot", kept);
    ASSERT_EQ(Load_qwk_packet(), 0);
    kept = Read_file(later.home() + "/TESTBBS.vot");
  }
  ReaderRun again(Vote_packet(Test_ballots()));
  Write_file(again.home() + "/TESTBBS.vot", kept);
  ASSERT_EQ(Load_qwk_packet(), 0);
  MessageFlags.assign(Packet.MessageCount, 0);
  again.keys().snap("message");
  again.keys().type("<Enter><Enter>");
  again.keys().snap("poll");
  again.start();
  EXPECT_EQ(Screen_row(again.snapshot("message"), 2), " (7) General  #100   02.01.99  12:00   ()  (unread)  +3 -1");
  EXPECT_EQ(Screen_row(again.snapshot("poll"), 7), Answer_row(1, "Yes", 10, 2));
  EXPECT_EQ(Screen_row(again.snapshot("poll"), 8), Answer_row(2, "No", 10, 2));
  EXPECT_EQ(Screen_row(again.snapshot("poll"), 10), "4 voters.");
}

// A BBS whose .ndx files list the ballots' headers: they are still no messages.
TEST(PollsScreen, BallotsListedInAnIndexAreNoMessages) {
  PacketBuilder p = Vote_packet(Test_ballots());
  // Messages at blocks 2 and 4, the poll at 6, the ballots from 7 on.
  p.raw_file(PacketBuilder::ndx_name(7), Ndx_records({2, 4, 6, 7, 8}));
  ReaderRun run(p);
  run.keys().type("<Enter><Enter>");
  run.keys().snap("poll");
  run.keys().type("<Enter>");
  run.keys().snap("after");
  run.start();
  EXPECT_NE(Screen_row(run.snapshot("poll"), 1).find("msg 3/3 (3/3)"), std::string::npos);
  EXPECT_EQ(Screen_row(run.snapshot("poll"), 2), " (7) General  #102   31.12.25  16:57   (-)  (poll)");
  EXPECT_EQ(Screen_row(run.snapshot("poll"), 4), " Subject: Do you read your mail offline today");
  EXPECT_NE(Screen_row(run.snapshot("after"), 1).find("msg 3/3 (3/3)"), std::string::npos);
}

// A poll in UTF-8 shows its letters, its bars lined up under each other.
TEST(PollsScreen, Utf8Poll) {
  ReaderRun run(Vote_packet(Test_ballots(), true,
                            "Utf8 = true\nResults = 1\nPollAnswer0 = S\xC3\xAD\nPollAnswer1 = No s\xC3\xA9\n"
                            "Subject: \xC2\xBFQu\xC3\xA9 opinas?\n"));
  run.keys().type("<Enter><Enter>");
  run.keys().snap("poll");
  run.start();
  const VideoMemory& poll = run.snapshot("poll");
  EXPECT_EQ(Screen_row(poll, 4), " Subject: ¿Qué opinas?");
  EXPECT_EQ(Screen_row(poll, 5), "¿Qué opinas?");
  EXPECT_EQ(Screen_row(poll, 7), "  1. Sí" + std::string(34, ' ') + " " + Bar(7) + "     1");
  EXPECT_EQ(Screen_row(poll, 8), "  2. No sé" + std::string(31, ' ') + " " + Bar(13) + "     2");
}

// A ballot that names no Message-ID still counts on the message its header
// names by conference and number.
TEST(PollsScreen, BallotWithoutInReplyToCountsOnTheMessageItsHeaderNames) {
  std::vector<TestBallot> ballots = {{"<301.general@testbbs>", "", "UpVote = true", "ANN"},
                                     {"<302.general@testbbs>", "", "DownVote = true", "BOB"},
                                     {"<303.general@testbbs>", TestMessageId, "UpVote = true", "CAL"}};
  ReaderRun run(Vote_packet(ballots));
  run.keys().snap("message");
  run.start();
  EXPECT_EQ(Screen_row(run.snapshot("message"), 2), " (7) General  #100   02.01.99  12:00   ()  (unread)  +2 -1");
}

// Voting end to end: Alt-V (or "vote") on a message asks up or down, on a
// poll for its answers; each vote waits in the reply store, is listed and
// deletable in the reply list, and goes into the reply packet as the BBS
// takes it: a one-block "V" header in the message file and its ballot in
// VOTING.DAT. One ballot per message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "qwk/archivers.h"
#include "records/bbs_record.h"
#include "replies/reply_packet.h"
#include "replies/reply_safekeeping.h"
#include "replies/reply_store.h"
#include "replies/write_reply.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "support/headless_run.h"
#include "support/reader_run.h"
#include "support/rep_check.h"
#include "support/temp_dir.h"
#include "support/vote_packet.h"
#include "ui/screen.h"

namespace {

// 26 December 2026, 03:45 in New York: 6B2F7E8C in hexadecimal.
std::time_t Boxing_day() { return 1798274700; }

// A run whose votes are cast at Boxing_day() in New York's zone without
// summer time, its reply packet zipped into home/upload.
struct VoteRun {
  ReaderRun run;
  std::string zone_before;
  bool had_zone = false;
  explicit VoteRun(const PacketBuilder& p) : run(p) {
    if (const char* zone = std::getenv("TZ")) zone_before = zone, had_zone = true;
    setenv("TZ", "EST5", 1);
    tzset();
    Reply_clock = Boxing_day;
    Config.UploadDir = run.home() + "/upload";
    std::filesystem::create_directories(Config.UploadDir.str());
    PacketArchiveType = 1;
    ReplyCount = 0;
    ReplyIndex.clear();
  }
  ~VoteRun() {
    Reply_clock = [] { return std::time(nullptr); };
    if (had_zone) setenv("TZ", zone_before.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  // A file of the reply packet; "" when it is not there.
  std::string packed(const std::string& name) const {
    std::string rep = Config.UploadDir.str() + "/TESTBBS.rep", out = run.home() + "/unpacked";
    std::filesystem::remove(out);
    std::system(("unzip -p '" + rep + "' '" + name + "' > '" + out + "' 2>/dev/null").c_str());
    return Read_file(out);
  }
  std::vector<std::string> faults() const {
    return Rep_faults("TESTBBS", packed("TESTBBS.msg"), packed("HEADERS.DAT"), packed("VOTING.DAT"));
  }
};

// A ballot's VOTING.DAT entry as the reply packet writes it, cast by reply n.
std::string Entry(const std::string& offset, int n, const std::string& casts, const std::string& target,
                  const std::string& sender = "JANE DOE") {
  return "[" + offset + "]\r\n[vote:<6B2F7E8C." + std::to_string(n) + ".zantrel@testbbs>]\r\n" + casts +
         "\r\nIn-Reply-To: " + target + "\r\nWhenWritten: 20261226034500-0500  212c\r\nSender: " + sender +
         "\r\nConference: 7\r\n\r\n";
}

// A vote's header block: status V, conference 7 left-justified, the date,
// what it is on for the reply list, the number voted on, one block.
std::string Vote_block(const std::string& to, const std::string& subject, const std::string& reference,
                       const std::string& from = "JANE DOE") {
  TestMessage m{.Conference = 7, .From = from, .To = to, .Subject = subject, .Number = "7", .Reference = reference,
                .Date = "12-26-26", .Time = "03:45", .Status = "V"};
  std::string block = Qwk_header_block(m, 0, 1);
  block[125] = block[126] = block[127] = '\0';
  return block;
}

std::string Block0() { return "TESTBBS" + std::string(121, ' '); }

}  // namespace

TEST(Votes, UpDownAndPollBallotGoIntoTheReplyPacket) {
  VoteRun r(Vote_packet(Test_ballots()));
  r.run.keys().type("<A-v>");
  r.run.keys().snap("question");
  r.run.keys().type("u");
  r.run.keys().snap("stored");
  r.run.keys().type("<Enter><Tab>vote<Enter>d<Enter><A-v>");
  r.run.keys().snap("ballot");
  r.run.keys().type("<Down><Enter><Tab>rep<Enter>");
  r.run.start();
  EXPECT_EQ(Screen_row(r.run.snapshot("question"), DialogTop + 7).find("Vote this message up or down? (U/D)") !=
                std::string::npos,
            true);
  EXPECT_EQ(Screen_row(r.run.snapshot("stored"), 25), "Vote stored: it goes out with the next reply packet.");
  const VideoMemory& ballot = r.run.snapshot("ballot");
  EXPECT_NE(Screen_row(ballot, 4).find("Do you read your mail offline today"), std::string::npos);
  EXPECT_NE(Screen_row(ballot, 5).find("[ ] 1. Yes"), std::string::npos);
  EXPECT_NE(Screen_row(ballot, 6).find("[ ] 2. No"), std::string::npos);

  // A packet of votes alone: block 0 and the three headers, no HEADERS.DAT.
  EXPECT_EQ(r.packed("TESTBBS.msg"), Block0() + Vote_block("SYSOP", "Hello all", "100") +
                                         Vote_block("PAT", "Second", "101") +
                                         Vote_block("AMESSYROOM", "Do you read your mail off", "102"));
  EXPECT_EQ(r.packed("HEADERS.DAT"), "");
  EXPECT_EQ(r.packed("VOTING.DAT"), Entry("80", 0, "UpVote = true", TestMessageId) +
                                        Entry("100", 1, "DownVote = true", TestSecondId) +
                                        Entry("180", 2, "Votes = 0x2", TestPollId));
  EXPECT_EQ(r.faults(), std::vector<std::string>{});
  // Sent: the store is empty, and the BBS's vote file knows them.
  EXPECT_EQ(ReplyCount, 0);
  const std::string kept = Read_file(r.run.home() + "/TESTBBS.vot");
  EXPECT_NE(kept.find(std::string("sent\t") + TestMessageId + "\tup\n"), std::string::npos);
  EXPECT_NE(kept.find(std::string("sent\t") + TestPollId + "\t0x2\n"), std::string::npos);
}

// The name the BBS counts votes by is TOREADER.EXT's alias.
TEST(Votes, SenderIsTheAlias) {
  PacketBuilder p = Vote_packet(Test_ballots());
  p.raw_file("TOREADER.EXT", "ALIAS SomeUser\r\nAREA 7 aOwH\r\n");
  VoteRun r(p);
  r.run.keys().type("<A-v>u<Tab>rep<Enter>");
  r.run.start();
  EXPECT_EQ(r.packed("VOTING.DAT"), Entry("80", 0, "UpVote = true", TestMessageId, "SomeUser"));
  EXPECT_EQ(r.packed("TESTBBS.msg"), Block0() + Vote_block("SYSOP", "Hello all", "100", "SomeUser"));
  EXPECT_EQ(r.faults(), std::vector<std::string>{});
}

// One ballot per message: a second vote takes the place of the one not
// yet sent; once sent, none can follow.
TEST(Votes, OneBallotPerMessage) {
  VoteRun r(Vote_packet(Test_ballots()));
  r.run.keys().type("<A-v>u<A-v>d");
  r.run.keys().snap("changed");
  r.run.keys().type("o");
  r.run.keys().snap("list");
  r.run.keys().type("<Esc><Tab>rep<Enter><A-v>");
  r.run.keys().snap("refused");
  r.run.start();
  EXPECT_EQ(Screen_row(r.run.snapshot("changed"), 25), "Vote changed: it goes out with the next reply packet.");
  const VideoMemory& list = r.run.snapshot("list");
  EXPECT_EQ(Screen_row(list, DialogTop + 2).find(" │ Vote down                  Hello all                   7 (General)  "), 0u);
  EXPECT_EQ(Screen_row(list, DialogTop + 3), " │" + std::string(76, ' ') + "│");
  // The one not sent is gone, and its number with it.
  EXPECT_EQ(r.packed("VOTING.DAT"), Entry("80", 0, "DownVote = true", TestMessageId));
  EXPECT_EQ(Screen_row(r.run.snapshot("refused"), 25), "You have voted on this message already.");
  EXPECT_EQ(ReplyCount, 0);
}

// In the reply list a vote shows what it casts, cannot be edited, and goes
// with Del; its place in the store is free again.
TEST(Votes, ReplyListShowsAndDeletesVotes) {
  VoteRun r(Vote_packet(Test_ballots(), true, "MaxVotes = 2\n"));
  r.run.keys().type("<Enter><Enter><A-v> <Down> <Enter>o");
  r.run.keys().snap("list");
  r.run.keys().type("e");
  r.run.keys().snap("no edit");
  r.run.keys().type("<Del>y");
  r.run.keys().snap("deleted");
  r.run.start();
  EXPECT_NE(Screen_row(r.run.snapshot("list"), DialogTop + 2).find("Vote for 1, 2"), std::string::npos);
  EXPECT_EQ(Screen_row(r.run.snapshot("no edit"), 25), "A vote cannot be edited: delete it and vote again.");
  EXPECT_NE(Screen_row(r.run.snapshot("deleted"), DialogTop + 6).find("No replies written."), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(r.run.home() + "/REPWORK/0.hdr"));
  EXPECT_FALSE(std::filesystem::exists(r.run.home() + "/REPWORK/0.txt"));
}

// A poll lets one choose no more answers than its MaxVotes; Enter with none
// ticked votes for the answer under the cursor.
TEST(Votes, PollTakesAtMostMaxVotes) {
  const struct {
    std::string keys, votes, status;
  } cases[] = {
      {"MaxVotes = 1\n", "Votes = 0x1", "This poll takes one answer."},
      {"MaxVotes = 2\n", "Votes = 0x3", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    VoteRun r(Vote_packet(Test_ballots(), true, c.keys));
    r.run.keys().type("<Enter><Enter><A-v> <Down> ");
    r.run.keys().snap("ticked");
    r.run.keys().type("<Enter><Tab>rep<Enter>");
    r.run.start();
    EXPECT_EQ(Screen_row(r.run.snapshot("ticked"), 25), c.status);
    EXPECT_EQ(r.packed("VOTING.DAT"), Entry("80", 0, c.votes, TestPollId));
    EXPECT_EQ(r.faults(), std::vector<std::string>{});
  }
  // No choice, no vote: Esc leaves the store as it was.
  VoteRun r(Vote_packet(Test_ballots()));
  r.run.keys().type("<Enter><Enter><A-v><Esc><A-v><Esc>");
  r.run.start();
  EXPECT_EQ(ReplyCount, 0);
}

// Votes are kept like replies: packed into the BBS's reply set at the
// close and back at the next open, and brought back from a reply packet
// by openrep with their ballots as they were.
TEST(Votes, KeptWithTheRepliesAndBroughtBack) {
  VoteRun r(Vote_packet(Test_ballots()));
  r.run.keys().type("<A-v>u");
  r.run.keys().call([] {
    Save_replies("TESTBBS");
    EXPECT_FALSE(std::filesystem::exists(Config.RepWorkDir.str() + "/0.hdr"));
    Unpack_reply_set("TESTBBS");
    // What a start after a kill clears away leaves a vote as it is.
    Drop_unfinished_replies();
    Load_replyindex();
    EXPECT_EQ(ReplyCount, 1);
  });
  r.run.keys().type("<Tab>rep<Enter>");
  r.run.keys().call([&] { EXPECT_EQ(r.packed("VOTING.DAT"), Entry("80", 0, "UpVote = true", TestMessageId)); });
  r.run.keys().type("<Tab>openrep<Enter>o");
  r.run.keys().snap("list");
  r.run.keys().type("<Esc>");
  r.run.keys().call([&] { std::filesystem::remove(Config.UploadDir.str() + "/TESTBBS.rep"); });
  r.run.keys().type("<Tab>rep<Enter>");
  r.run.start();
  EXPECT_NE(Screen_row(r.run.snapshot("list"), DialogTop + 2).find("Vote up"), std::string::npos);
  EXPECT_EQ(r.packed("VOTING.DAT"), Entry("80", 0, "UpVote = true", TestMessageId));
  EXPECT_EQ(r.faults(), std::vector<std::string>{});
}

// The checker reads a vote as the BBS does and names every rule broken.
TEST(Votes, CheckerFindsEveryBrokenRule) {
  const std::string vote = Vote_block("SYSOP", "Hello all", "100");
  const std::string good = Entry("80", 0, "UpVote = true", TestMessageId);
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  ASSERT_EQ(Rep_faults("TESTBBS", Block0() + vote, "", good), std::vector<std::string>{});
  std::string two_blocks = vote;
  two_blocks.replace(116, 6, "2     ");
  std::string other_conference = vote;
  other_conference.replace(1, 7, "8      ");
  other_conference[123] = 8;
  const struct {
    std::string msg, voting, fault;
  } cases[] = {
      {Block0() + two_blocks + std::string(128, ' '), good, "message [80]: a vote's block count is not 1"},
      {Block0() + vote, "", "message [80]: a vote without its section in VOTING.DAT"},
      {Block0() + vote, replaced(good, "[80]\r\n", "[80]\r\nUpVote = true\r\n"),
       "message [80]: the vote's offset section holds keys"},
      {Block0() + vote, replaced(good, "[vote:", "[poll:"),
       "message [80]: no [vote:<id>] section follows the vote's offset section"},
      {Block0() + other_conference, good,
       "message [80]: the ballot's Conference differs from bytes 1-7: the BBS rejects it"},
      {Block0() + vote, replaced(good, "Sender: JANE DOE\r\n", ""), "message [80]: the ballot lacks sender"},
      {Block0() + vote, replaced(good, "In-Reply-To: <100.general@testbbs>\r\n", ""),
       "message [80]: the ballot lacks in-reply-to"},
      {Block0() + vote, replaced(good, "WhenWritten: 20261226034500-0500  212c\r\n", ""),
       "message [80]: the ballot lacks whenwritten"},
      {Block0() + vote, replaced(good, "UpVote = true", "UpVote = true\r\nDownVote = true"),
       "message [80]: the ballot casts not exactly one of UpVote, DownVote and Votes"},
      {Block0() + vote, replaced(good, "UpVote = true", "Votes = 0"), "message [80]: Votes chooses no answer: 0"},
      {Block0() + vote + vote, good + replaced(replaced(good, "[80]", "[100]"), TestMessageId, TestSecondId),
       "message [100]: ballot id <6B2F7E8C.0.zantrel@testbbs> twice: the BBS takes it for a dupe"},
      {Block0() + vote + vote, good + replaced(replaced(good, "[80]", "[100]"), ".0.", ".1."),
       "message [100]: a second ballot on <100.general@testbbs>: the BBS counts it an error"},
      {Block0() + vote, good + "[poll:<1.x@y>]\r\nSubject: left over\r\n",
       "VOTING.DAT section [poll:<1.x@y>] belongs to no vote"},
      // Votes alone still need the message file.
      {"", good, "the message file is not whole blocks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    const std::vector<std::string> faults = Rep_faults("TESTBBS", c.msg, "", c.voting);
    EXPECT_NE(std::find(faults.begin(), faults.end(), c.fault), faults.end()) << testing::PrintToString(faults);
  }
}

// F1 in the ballot window opens the help topic on voting.
TEST(Votes, HelpOnVoting) {
  VoteRun r(Vote_packet(Test_ballots()));
  std::filesystem::copy_file(std::string(ZANTREL_TEST_DIR) + "/../data/zt.hlp", r.run.home() + "/zt.hlp");
  r.run.keys().type("<Enter><Enter><A-v><F1>");
  r.run.keys().snap("help");
  r.run.keys().type("<Esc>");
  r.run.keys().snap("back");
  r.run.start();
  const std::string help = Screen_text(r.run.snapshot("help"));
  EXPECT_NE(help.find("POLLS AND VOTES"), std::string::npos) << help;
  EXPECT_NE(help.find("Alt-V, the command vote, or Vote in the Message menu:"), std::string::npos);
  EXPECT_NE(Screen_row(r.run.snapshot("back"), 5).find("[ ] 1. Yes"), std::string::npos);
}

// The Message menu has the item too.
TEST(Votes, MenuItem) {
  VoteRun r(Vote_packet(Test_ballots()));
  r.run.keys().type("<A-2>");
  r.run.keys().snap("menu");
  r.run.keys().type("v");
  r.run.keys().snap("question");
  r.run.start();
  EXPECT_EQ(Screen_row(r.run.snapshot("menu"), 16).substr(19), "│ Vote           ALT-V │");
  EXPECT_NE(Screen_row(r.run.snapshot("question"), DialogTop + 7).find("Vote this message up or down? (U/D)"),
            std::string::npos);
}

// One reply packet with a UTF-8 reply, votes and an area change: each part
// as the BBS takes it.
TEST(Votes, PacketWithRepliesVotesAndAreaChanges) {
  PacketBuilder p = Vote_packet(Test_ballots());
  p.raw_file("TOREADER.EXT", "ALIAS Jane\r\nAREA 0 aOwH\r\nAREA 7 aOwH\r\n");
  p.raw_file("HEADERS.DAT", std::string("[80]\nMessage-ID: ") + TestMessageId + "\nConference: 7\n\n[180]\nUtf8: true\n" +
                                "Message-ID: " + TestSecondId + "\nConference: 7\n\n");
  VoteRun r(p);
  Write_file(r.run.home() + "/ed.sh", "printf 'Typed\\n' >> \"$1\"\n");
  Config.EditorCommand = "sh ed.sh";
  Config.ReaderSig = "";
  Config.TaglineFile = "";
  Program.CurrentSigFile = "";
  BbsRecord.BbsReplyHeaderLine = "";
  r.run.keys().type("<A-v>u<Enter>r<Enter><Enter><A-v><Down><Enter><Tab>areas<Enter><Del><Esc><Tab>rep<Enter>");
  r.run.start();
  const std::string msg = r.packed("TESTBBS.msg"), headers = r.packed("HEADERS.DAT");
  const std::string voting = r.packed("VOTING.DAT"), todoor = r.packed("TODOOR.EXT");
  // The vote on #100, the reply, the vote on the poll.
  ASSERT_EQ(msg.size(), 5u * 128);
  EXPECT_EQ(msg[128], 'V');
  EXPECT_EQ(msg[256], ' ');
  EXPECT_EQ(msg[512], 'V');
  EXPECT_NE(headers.find("[100]\r\n"), std::string::npos);
  EXPECT_NE(headers.find("Utf8: true\r\n"), std::string::npos);
  EXPECT_EQ(voting, Entry("80", 0, "UpVote = true", TestMessageId, "Jane") +
                        Entry("200", 2, "Votes = 0x2", TestPollId, "Jane"));
  EXPECT_EQ(todoor, "AREA 7 D\r\n");
  EXPECT_EQ(Rep_faults("TESTBBS", msg, headers, todoor, "", voting), std::vector<std::string>{});
}

// A run stopped once the reply packet was whole in UploadDir has sent its
// votes: the next start counts them as cast, and no second one follows.
TEST(Votes, VotesOfAnInterruptedSendCountAsCast) {
  VoteRun r(Vote_packet(Test_ballots()));
  r.run.keys().type("<A-v>u");
  r.run.keys().call([&] {
    const std::string rep = Config.UploadDir.str() + "/TESTBBS.rep";
    Write_file(rep, "the packet as it was sent");
    Write_file(Config.RepWorkDir.str() + "/.sending",
               rep + "\n" + Reply_set_path("TESTBBS") + "\n" + Packet_fingerprint(rep) + "\n");
    EXPECT_TRUE(Finish_interrupted_send());
    Load_replyindex();
    EXPECT_EQ(ReplyCount, 0);
    EXPECT_NE(Read_file(r.run.home() + "/TESTBBS.vot").find(std::string("sent\t") + TestMessageId + "\tup\n"),
              std::string::npos);
  });
  r.run.keys().type("<A-v>");
  r.run.keys().snap("refused");
  r.run.start();
  EXPECT_EQ(Screen_row(r.run.snapshot("refused"), 25), "You have voted on this message already.");
}

// A reply packet not yet sent takes the new votes in after its own, each
// ballot under an id of its own.
TEST(Votes, OlderPacketKeepsItsVotes) {
  VoteRun r(Vote_packet(Test_ballots()));
  r.run.keys().type("<A-v>u<Tab>rep<Enter><Enter><A-v>d<Tab>rep<Enter>");
  r.run.keys().snap("question");
  r.run.keys().type("<Enter>");
  r.run.start();
  EXPECT_NE(Screen_text(r.run.snapshot("question")).find("add the new ones to it? (Y/n)"), std::string::npos);
  EXPECT_EQ(r.packed("TESTBBS.msg"),
            Block0() + Vote_block("SYSOP", "Hello all", "100") + Vote_block("PAT", "Second", "101"));
  EXPECT_EQ(r.packed("VOTING.DAT"), Entry("80", 0, "UpVote = true", TestMessageId) +
                                        Entry("100", 100, "DownVote = true", TestSecondId));
  EXPECT_EQ(r.faults(), std::vector<std::string>{});
}

// What the BBS would refuse is not stored: a vote on mail, on a message
// without a Message-ID, on a closed poll.
TEST(Votes, RefusedWhereTheBbsTakesNone) {
  const struct {
    PacketBuilder packet;
    std::string keys, status;
  } cases[] = {
      {PacketBuilder().conference(0, "E-mail").message({.Text = "Mail"}).raw_file(
           "HEADERS.DAT", "[80]\nMessage-ID: <1.mail@testbbs>\n"),
       "<A-v>", "Mail takes no votes: the BBS counts them in its message areas only."},
      {PacketBuilder().conference(7, "General").message({.Conference = 7, .Text = "No id"}), "<A-v>",
       "This message has no Message-ID: the BBS cannot count a vote on it."},
      {Vote_packet(Test_ballots(), true, "",
                   std::string("[close:<210.general@testbbs>]\nIn-Reply-To: ") + TestPollId + "\n"),
       "<Enter><Enter><A-v>", "This poll is closed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    VoteRun r(c.packet);
    r.run.keys().type(c.keys);
    r.run.keys().snap("refused");
    r.run.start();
    EXPECT_EQ(Screen_row(r.run.snapshot("refused"), 25), c.status);
    EXPECT_EQ(ReplyCount, 0);
  }
}

// A poll says which vote of the user waits to go out, right after the vote
// and when it is read again.
TEST(Votes, APollShowsTheVoteThatWaits) {
  VoteRun r(Vote_packet(Test_ballots()));
  r.run.keys().type("<Enter><Enter><A-v><Down><Enter>");
  r.run.keys().snap("voted");
  r.run.keys().type("-+");
  r.run.keys().snap("again");
  r.run.start();
  for (const char* name : {"voted", "again"}) {
    SCOPED_TRACE(name);
    const std::string text = Screen_text(r.run.snapshot(name));
    EXPECT_NE(text.find("Vote for 2 waits to go out with the next reply packet."), std::string::npos) << text;
    EXPECT_EQ(text.find("press Alt-V to vote"), std::string::npos);
  }
}

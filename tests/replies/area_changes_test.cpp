// Area changes end to end: asked for in the area list, kept in the reply
// store and listed with the replies, packed into the reply packet as
// TODOOR.EXT lines or as control messages, brought back by "openrep", and
// sent once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>

#include "host/process.h"
#include "qwk/archivers.h"
#include "reader/area_changes.h"
#include "records/bbs_record.h"
#include "replies/reply_safekeeping.h"
#include "replies/reply_store.h"
#include "replies/write_reply.h"
#include "state/program_state.h"
#include "state/config_record.h"
#include "support/child_run.h"
#include "support/headless_run.h"
#include "support/reader_run.h"
#include "support/rep_check.h"
#include "support/temp_dir.h"
#include "support/vote_packet.h"
#include "host/video.h"
#include "ui/screen.h"

namespace fs = std::filesystem;

namespace {

// 26 December 2026, 03:45 in New York.
std::time_t Boxing_day() { return 1798274700; }

// Areas 1001 (all), 1002 (all, read-only, forced), 2001 (to you only),
// 2002 (not read), and mail; messages in 1001 and 2001.
PacketBuilder Dove_packet(const std::string& toreader, const std::string& door) {
  PacketBuilder p;
  p.bbs("Dove BBS", "DOVE").user("JOHN SMITH");
  p.conference(0, "E-mail").conference(1001, "General").conference(1002, "Sysop news");
  p.conference(2001, "Programming").conference(2002, "Trading post");
  p.message({.Conference = 1001, .Subject = "Hello"});
  p.message({.Conference = 2001, .Subject = "Code"});
  // An empty text means the packet has no such file at all, not an empty one, so a test chooses
  // which way the changes are sent by what it passes.
  if (!toreader.empty()) p.raw_file("TOREADER.EXT", toreader);
  if (!door.empty()) p.raw_file("DOOR.ID", door);
  return p;
}

// Area 2002 has neither "a" nor "p" among its flags, which is how it counts as not subscribed;
// 2001 has "p" and the other two have "a".
constexpr const char* Toreader = "ALIAS John Smith\r\nAREA 1001 aOwQH\r\nAREA 1002 aOwFRLH\r\nAREA 2001 pOwE\r\n"
                                 "AREA 2002 OwE\r\n";
// Names who receives the control messages, SBBS, and the commands that receiver accepts.
constexpr const char* Door = "DOOR = Synchronet\r\nCONTROLNAME = SBBS\r\nCONTROLTYPE = ADD\r\nCONTROLTYPE = DROP\r\n"
                             "CONTROLTYPE = YOURS\r\nCONTROLTYPE = RESET\r\n";

// Runs the reader with a fixed clock, time zone and upload folder, and puts the clock and zone
// back afterwards. The keys are queued first, start() plays them, and only then can snapshots and
// the reply packet be examined.
struct AreaRun {
  ReaderRun run;
  std::string zone_before;
  bool had_zone = false;
  explicit AreaRun(const PacketBuilder& p) : run(p) {
    // Copies the text, because the setenv below may overwrite what getenv points to. The comma
    // puts both assignments under the if, and had_zone tells an empty TZ from none.
    if (const char* zone = std::getenv("TZ")) zone_before = zone, had_zone = true;
    // A fixed five hours behind UTC with no summer time, so the clock value 08:45 UTC reads 03:45
    // on any machine.
    setenv("TZ", "EST5", 1);
    tzset();
    Reply_clock = Boxing_day;
    // Done in the body because the home folder exists only once the run has been built.
    Config.UploadDir = run.home() + "/upload";
    fs::create_directories(Config.UploadDir.str());
    PacketArchiveType = 1;
  }
  ~AreaRun() {
    // The clock is global; left alone, it would give later tests the fixed date.
    Reply_clock = [] { return std::time(nullptr); };
    if (had_zone) setenv("TZ", zone_before.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  std::string rep() const { return Config.UploadDir.str() + "/DOVE.rep"; }
  std::string packed(const std::string& name) const {
    // Errors from unzip are dropped, so a missing packet or a missing file in it both give an
    // empty string.
    return Command_output("unzip -p " + Shell_quote(rep()) + " " + name + " 2>/dev/null");
  }
  // One name per line in the order of the archive, so comparisons with it also fix the order of
  // the files.
  std::string listed() const { return Command_output("unzip -Z1 " + Shell_quote(rep())); }
  // What still waits in the reply work folder; empty means that nothing is left to be sent.
  std::set<std::string> work() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(Config.RepWorkDir.str())) names.insert(e.path().filename().string());
    return names;
  }
};

// A row in CP437 bytes, column 1 at index 0.
std::string Row(const VideoMemory& s, int row) {
  std::string text;
  // Columns count from 1 and the string from 0, so substr(47, 4) reads columns 48 to 51.
  for (int column = 1; column <= 80; ++column) text += Cp437_byte(s.at(column, row).Char);
  return text;
}

// The list of every area opens at column 5, row 6 on the current message's
// area (1001, the second line): line k is on row 6 + k.
constexpr const char* OpenAreas = "<Tab>areas<Enter>";

TEST(AreaChanges, TodoorCarriesTheChangesAndTheReplyListShowsThem) {
  AreaRun r(Dove_packet(Toreader, ""));
  // The list opens on area 1001. The keys that follow ask for its last 50 messages again, try to
  // drop the forced 1002, and subscribe to 2001 and 2002 in full.
  r.run.keys().type(OpenAreas);
  r.run.keys().type("rl");
  r.run.keys().snap("how many");
  r.run.keys().type("50<Enter>");
  r.run.keys().type("<Down><Del>");
  r.run.keys().snap("forced");
  // The first Enter closes the box about the forced area; without it the next keys would not reach
  // the list.
  r.run.keys().type("<Enter><Down>+<Down><Ins>");
  r.run.keys().snap("list");
  r.run.keys().type("<Esc>o");
  r.run.keys().snap("replies");
  r.run.keys().type("<Esc><Tab>rep<Enter>");
  r.run.keys().snap("sent");
  r.run.start();

  EXPECT_NE(Row(r.run.snapshot("how many"), DialogTop + 6).find("How many of the last messages of #1001? "),
            std::string::npos);
  EXPECT_NE(Row(r.run.snapshot("forced"), DialogTop + 4)
                .find("This area is forced by the BBS: it cannot be dropped."),
            std::string::npos);
  const VideoMemory& list = r.run.snapshot("list");
  // Area 1001 is the second line, so it is on row 6 + 2 = 8, and the other three follow on rows 9
  // to 11. The star marks a change that waits to be sent.
  EXPECT_EQ(Row(list, 8).substr(47, 4), "*a  ");  // a reset waits; still subscribed
  EXPECT_EQ(Row(list, 8).substr(7, 5), "#1001");
  EXPECT_EQ(Row(list, 9).substr(47, 4), " aRF");  // forced: nothing changed
  EXPECT_EQ(Row(list, 10).substr(47, 4), "*a  ");  // p becomes a
  EXPECT_EQ(Row(list, 11).substr(47, 4), "*a  ");  // subscribed

  const VideoMemory& replies = r.run.snapshot("replies");
  EXPECT_EQ(Row(replies, DialogTop + 2).substr(3, 75),
            "(area change)              Send the last 50 again      1001 (General)      ");
  EXPECT_EQ(Row(replies, DialogTop + 3).substr(3, 75),
            "(area change)              Subscribe: all messages     2001 (Programming)  ");
  EXPECT_EQ(Row(replies, DialogTop + 4).substr(3, 75),
            "(area change)              Subscribe: all messages     2002 (Trading post) ");

  EXPECT_EQ(Row(r.run.snapshot("sent"), 25).substr(0, 19), "Reply pack created.");
  EXPECT_EQ(r.listed(), "DOVE.msg\nTODOOR.EXT\n");
  const std::string todoor = r.packed("TODOOR.EXT");
  // Three lines for four areas: the refused drop of 1002 leaves no trace.
  EXPECT_EQ(todoor, "RESET 1001 50\r\nAREA 2001 a\r\nAREA 2002 a\r\n");
  const std::string msg = r.packed("DOVE.msg");
  EXPECT_EQ(msg, "DOVE" + std::string(124, ' '));
  // Rep_faults lists the rules the packet breaks, so an empty list is a pass.
  EXPECT_EQ(Rep_faults("DOVE", msg, "", todoor, "SBBS"), std::vector<std::string>{});
  EXPECT_TRUE(r.work().empty());  // sent once: nothing waits any more
}

// "Reset" offers what the user means: every message again, the last few,
// or none; each is the TODOOR.EXT line that says it.
TEST(AreaChanges, ResetSaysAllAgainOrNoneAsTheUserMeans) {
  // No number and 0 are opposites here: "RESET 1001" sends everything again and "RESET 1001 0"
  // nothing, so a 0 must not be left out as if it were a default.
  const struct {
    const char* keys;
    const char* todoor;
  } cases[] = {
      {"ra", "RESET 1001\r\n"},
      {"rn", "RESET 1001 0\r\n"},
      {"rl7<Enter>", "RESET 1001 7\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // A fresh run for each case, so that no change from the case before is still waiting.
    AreaRun r(Dove_packet(Toreader, ""));
    r.run.keys().type(std::string(OpenAreas) + c.keys + "<Esc><Tab>rep<Enter>");
    r.run.start();
    EXPECT_EQ(r.packed("TODOOR.EXT"), c.todoor);
    EXPECT_EQ(Rep_faults("DOVE", r.packed("DOVE.msg"), "", r.packed("TODOOR.EXT"), ""), std::vector<std::string>{});
  }
}

// A packet not yet sent keeps its lines first when the next one takes it in.
TEST(AreaChanges, AnOlderPacketsLinesComeFirst) {
  AreaRun r(Dove_packet(Toreader, ""));
  // Three steps down from 1001 lead to 2002, which is subscribed and packed first. The second
  // visit again starts at 1001, and two steps down drop 2001.
  r.run.keys().type(std::string(OpenAreas) + "<Down><Down><Down><Ins><Esc><Tab>rep<Enter>");
  r.run.keys().type(std::string(OpenAreas) + "<Down><Down><Del><Esc><Tab>rep<Enter>");
  r.run.keys().snap("question");
  r.run.keys().type("y");
  r.run.start();
  // The older packet holds a change but no message, hence "0 replies"; the question must come up
  // even so, or the change would be lost.
  EXPECT_NE(Screen_text(r.run.snapshot("question")).find("DOVE.REP holds 0 replies not yet sent"), std::string::npos);
  // In area order 2001 would come first. The line from the older packet leads because it was asked
  // for earlier.
  EXPECT_EQ(r.packed("TODOOR.EXT"), "AREA 2002 a\r\nAREA 2001 D\r\n");
  EXPECT_EQ(Rep_faults("DOVE", r.packed("DOVE.msg"), "", r.packed("TODOOR.EXT"), ""), std::vector<std::string>{});
}

// A change asked for again, or deleted in the reply list, is not sent.
TEST(AreaChanges, AChangeCanBeTakenBack) {
  // Changes are measured against what the packet says is subscribed. In the second case 1001 ends
  // as it began and 2001 already has "p", so nothing remains to send.
  const struct {
    const char* keys;
    const char* todoor;
  } cases[] = {
      {"<Down><Down><Down><Ins><Ins>p", "AREA 2002 p\r\n"},             // add, taken back, then to you only
      {"<Del>+<Down><Down>p", ""},                                      // drop and back; 2001 is p already
      {"<Del><Down><Down><Del><Esc>o<Del>y", "AREA 2001 D\r\n"},  // the first deleted in the list
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    AreaRun r(Dove_packet(Toreader, ""));
    r.run.keys().type(std::string(OpenAreas) + c.keys + "<Esc><Tab>rep<Enter>");
    r.run.keys().snap("end");
    r.run.start();
    // An empty text stands for no packet at all, and the reader must then say why it made none.
    if (*c.todoor) {
      EXPECT_EQ(r.packed("TODOOR.EXT"), c.todoor);
      EXPECT_EQ(Rep_faults("DOVE", r.packed("DOVE.msg"), "", r.packed("TODOOR.EXT"), ""), std::vector<std::string>{});
    } else {
      EXPECT_FALSE(fs::exists(r.rep()));
      EXPECT_NE(Screen_text(r.run.snapshot("end")).find("No replies written, can't create reply packet."),
                std::string::npos);
    }
  }
}

// Without TOREADER.EXT, door.id's control name takes the changes as
// messages posted in each area, their subject the command.
TEST(AreaChanges, ControlMessagesGoToTheControlNameInTheirArea) {
  AreaRun r(Dove_packet("", Door));
  // One command for each area, going down the list: drop 1001, only messages to you in 1002, reset
  // 2001, add 2002. Area 1002 can be changed here because it was TOREADER.EXT that called it
  // forced.
  r.run.keys().type(std::string(OpenAreas) + "<Del><Down>p<Down>r");
  r.run.keys().snap("reset");
  // With control messages a reset is a yes or no question instead of a choice of how many, so "y"
  // has to come before the next step down.
  r.run.keys().type("y<Down>+<Esc><Tab>rep<Enter>");
  r.run.start();
  EXPECT_NE(Row(r.run.snapshot("reset"), DialogTop + 5).find("Mark every message of #2001 as read on the BBS? (y/N)"),
            std::string::npos);
  EXPECT_EQ(r.listed(), "DOVE.msg\nHEADERS.DAT\n");
  const std::string msg = r.packed("DOVE.msg");
  // One leading block, then a header and a text block for each of four messages: 1 + 4 * 2 = 9. It
  // must hold before the offsets below are used.
  ASSERT_EQ(msg.size(), 9u * 128);
  const struct {
    const char* conference;
    const char* subject;
  } sent[] = {{"1001", "DROP"}, {"1002", "ADD YOURS"}, {"2001", "RESET"}, {"2002", "ADD"}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(sent[i].subject);
    // Message i starts at 128 + i * 256, so the third one (i = 2) has its header at byte 640 and
    // its text at 768.
    const std::string h = msg.substr(128 + i * 256, 128);
    EXPECT_EQ(h.substr(0, 8), std::string(" ") + sent[i].conference + "   ");
    EXPECT_EQ(h.substr(21, 25), "SBBS                     ");
    EXPECT_EQ(h.substr(46, 25), "JOHN SMITH               ");
    // The subject field is 25 wide and filled with blanks, so "ADD YOURS" is followed by 16 of
    // them.
    EXPECT_EQ(h.substr(71, 25), (sent[i].subject + std::string(25, ' ')).substr(0, 25));
    // The number of blocks counts the header too: 1 + 1 = 2.
    EXPECT_EQ(h.substr(116, 6), "2     ");
    // The command is in the subject; the text block is there but blank.
    EXPECT_EQ(msg.substr(256 + i * 256, 128), std::string(128, ' '));
  }
  EXPECT_EQ(Rep_faults("DOVE", msg, r.packed("HEADERS.DAT"), "", "SBBS"), std::vector<std::string>{});
}

TEST(AreaChanges, ABbsWithoutEitherTakesNoChanges) {
  // This door.id has neither a control name nor commands, and there is no TOREADER.EXT, so there
  // is no way to send a change.
  AreaRun r(Dove_packet("", "DOOR = Other\r\n"));
  r.run.keys().type(std::string(OpenAreas) + "<Ins>");
  r.run.keys().snap("box");
  r.run.keys().type("<Enter><Esc>");
  r.run.start();
  EXPECT_NE(Screen_text(r.run.snapshot("box")).find("This BBS takes no area changes from the reader."),
            std::string::npos);
  // The refusal must come before anything is stored, or a change that cannot be sent would wait
  // for good.
  EXPECT_FALSE(fs::exists(Area_changes_path()));
}

// The changes go with the replies into the reply set when the packet
// closes and come back with it; "openrep" brings them back from a packet,
// and the next packet sends them once.
TEST(AreaChanges, KeptLikeRepliesAndBroughtBackByOpenrep) {
  {
    AreaRun r(Dove_packet(Toreader, ""));
    r.run.keys().type(std::string(OpenAreas) + "<Down><Down><Down><Ins><Esc>");
    r.run.start();
    // Does what closing the packet does: the waiting change moves into the reply set of this BBS
    // and the work folder is left empty.
    Save_replies("DOVE");
    EXPECT_TRUE(r.work().empty());
    EXPECT_EQ(Command_output("unzip -Z1 " + Shell_quote(Reply_set_path("DOVE"))), "DOVE.id\nareas.chg\n");
    Unpack_reply_set("DOVE");
    // Stops here if the list is empty, since the next line reads its first entry.
    ASSERT_EQ(Load_area_changes().size(), 1u);
    EXPECT_EQ(Load_area_changes()[0].Conference, 2002);
  }
  for (const char* door : {"", Door}) {
    SCOPED_TRACE(*door ? "control" : "todoor");
    AreaRun r(Dove_packet(*door ? "" : Toreader, door));
    r.run.keys().type(std::string(OpenAreas) + "<Down><Down><Down><Ins><Esc><Tab>rep<Enter>");
    // The change was packed and so no longer waits; "openrep" has to recover it from the packet,
    // and the reply list must then show it.
    r.run.keys().type("<Tab>openrep<Enter>o");
    r.run.keys().snap("back");
    r.run.keys().type("<Esc><Tab>rep<Enter>");
    r.run.start();
    EXPECT_EQ(Row(r.run.snapshot("back"), DialogTop + 2).substr(3, 50),
              "(area change)              Subscribe: all messages");
    // An empty second row proves that the change came back once and not twice.
    EXPECT_EQ(Row(r.run.snapshot("back"), DialogTop + 3).substr(3, 20), std::string(20, ' '));
    if (*door) {
      // The leading block plus the header and text of a single control message; a change sent
      // twice would make five blocks.
      EXPECT_EQ(r.packed("DOVE.msg").size(), 3u * 128);
    } else {
      EXPECT_EQ(r.packed("TODOOR.EXT"), "AREA 2002 a\r\n");
    }
    EXPECT_EQ(Rep_faults("DOVE", r.packed("DOVE.msg"), r.packed("HEADERS.DAT"), r.packed("TODOOR.EXT"), "SBBS"),
              std::vector<std::string>{});
    EXPECT_TRUE(r.work().empty());
  }
}

}  // namespace

namespace {

// The checker fails a packet for each rule of area changes it breaks.
TEST(AreaChangesChecker, FailsEveryBrokenRule) {
  const std::string block0 = "DOVE" + std::string(124, ' ');
  // Builds a control message by hand, a header block and one text block, so that the checker is
  // tested without the code that writes packets.
  auto control = [](const std::string& conference, const std::string& subject, const std::string& text) {
    std::string h(128, ' ');
    h.replace(1, conference.size(), conference);
    h.replace(8, 13, "12-26-2603:45");
    h.replace(21, 4, "SBBS");
    h.replace(46, 10, "JOHN SMITH");
    // Overwrites as many bytes as the subject has. The field ends at byte 95, so a subject over 25
    // characters would run on into the rest of the header.
    h.replace(71, subject.size(), subject);
    h.replace(116, 1, "2");
    h[122] = '\xE1';
    const int n = std::stoi(conference);
    // The conference number once more in binary, low byte first: 2002 is 0x07D2, stored as D2 07.
    h[123] = static_cast<char>(n & 0xFF);
    h[124] = static_cast<char>(n >> 8);
    std::string body = text;
    // Fills a short text with blanks, or cuts a long one, to the one block that the "2" in the
    // header promises.
    body.resize(128, ' ');
    return h + body;
  };
  // The offset is the header's place in the message file, in hexadecimal: 80 is byte 128, right
  // after the leading block.
  auto section = [](const std::string& offset, const std::string& conference, const std::string& subject) {
    return "[" + offset + "]\r\nConference: " + conference +
           "\r\nWhenWritten: 20261226034500-0500  212c\r\nTo: SBBS\r\nSubject: " + subject + "\r\nEditor: Z 1\r\n";
  };
  const std::string good = block0 + control("2002", "ADD", "");
  const std::string good_headers = section("80", "2002", "ADD");
  // This packet must pass first, otherwise the failures below would prove nothing. It also shows
  // that a bare newline is accepted as a line end and that RESET may stand with or without a
  // number.
  ASSERT_EQ(Rep_faults("DOVE", good, good_headers, "AREA 2002 a\r\nRESET 1001\nRESET 1001 5\r\n", "SBBS"),
            std::vector<std::string>{});
  // Each case departs from a good packet in the one point it names. The long subject is in the
  // headers text alone, because the 25 bytes of the message header could not hold it.
  const struct {
    const char* what;
    std::string msg, headers, todoor;
  } cases[] = {
      {"no message file", "", "", "AREA 2002 a\r\n"},
      {"a line of no kind the BBS takes", block0, "", "FILE NEWFILES.DAT\r\n"},
      {"flags that say nothing", block0, "", "AREA 2002 wX\r\n"},
      {"no conference number", block0, "", "AREA General a\r\n"},
      {"a count that is no number", block0, "", "RESET 2002 all\r\n"},
      {"no command", block0 + control("2002", "PLEASE ADD ME", ""), section("80", "2002", "PLEASE ADD ME"), ""},
      {"in the mail area", block0 + control("0", "DROP", ""), section("80", "0", "DROP"), ""},
      {"with a text", block0 + control("2002", "ADD", "Hi\xE3"), section("80", "2002", "ADD"), ""},
      {"a subject longer than 25", block0 + control("2002", "ADD", ""),
       section("80", "2002", "ADD YOURS AND EVERYTHING ELSE"), ""},
  };
  // Any fault will do: the test asks that the checker objects, not in which words.
  for (const auto& c : cases)
    EXPECT_FALSE(Rep_faults("DOVE", c.msg, c.headers, c.todoor, "SBBS").empty()) << c.what;
}

}  // namespace

namespace {

// Everything a reply packet can carry at once: a reply in UTF-8 with its
// kludge lines, a vote and an area change; the BBS takes it all.
TEST(AreaChangesTogether, RepliesVotesAndAreaChangesInOnePacket) {
  PacketBuilder p = Vote_packet(Test_ballots());
  // The section names are hexadecimal offsets: 180 is byte 384, which is 128 + 256, where the
  // second message starts when the first takes two blocks.
  p.raw_file("HEADERS.DAT", std::string("[80]\nMessage-ID: ") + TestMessageId + "\nConference: 7\n\n[180]\nMessage-ID: " +
                                TestSecondId + "\nConference: 7\nUtf8: true\n" +
                                "Subject: A second subject, longer than its header\n\n");
  p.raw_file("TOREADER.EXT", "ALIAS Jane\r\nAREA 7 aOwL\r\n");
  AreaRun r(p);
  // Stands in for the user's editor. It appends one line to the file it is given; octal 303 261
  // are the UTF-8 bytes C3 B1 looked for below.
  Write_file(r.run.home() + "/ed.sh", "printf 'Se\\303\\261or\\n' >> \"$1\"\n");
  Config.EditorCommand = "sh ed.sh";
  BbsRecord.BbsQwke = 1;
  r.run.keys().type("<Enter>r<Enter><A-v>u");
  r.run.keys().type(std::string(OpenAreas) + "ra<Esc><Tab>rep<Enter>");
  r.run.start();
  // This packet is named after TESTBBS, so the helpers of AreaRun, which open DOVE.rep, cannot be
  // used.
  const auto packed = [&](const std::string& name) {
    return Command_output("unzip -p " + Shell_quote(Config.UploadDir.str() + "/TESTBBS.rep") + " " + name);
  };
  const std::string msg = packed("TESTBBS.msg");
  EXPECT_EQ(packed("TODOOR.EXT"), "RESET 7\r\n");
  // The subject is longer than the 25 bytes of the header field, so it has to appear in full as a
  // line in the message itself.
  EXPECT_NE(msg.find("Subject: A second subject, longer than its header\n"), std::string::npos);
  EXPECT_NE(msg.find("Se\xC3\xB1or\n"), std::string::npos);
  EXPECT_NE(packed("VOTING.DAT").find("UpVote"), std::string::npos);
  EXPECT_EQ(Rep_faults("TESTBBS", msg, packed("HEADERS.DAT"), packed("TODOOR.EXT"), "", packed("VOTING.DAT")),
            std::vector<std::string>{});
}

}  // namespace

// Replies to messages with long headers and in UTF-8: the dialog starts
// with the fields cut to 25, the store keeps the whole ones beside the
// reply, and the reply packet carries them in HEADERS.DAT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "host/charsets.h"
#include "qwk/archivers.h"
#include "records/bbs_record.h"
#include "replies/reply_store.h"
#include "replies/write_reply.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "support/env_setting.h"
#include "support/headless_run.h"
#include "support/reader_run.h"
#include "support/rep_check.h"
#include "support/temp_dir.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

constexpr const char* LongSubject = "Another long subject that goes on and on";
constexpr const char* Utf8Subject = "A subject much longer than twenty-five characters";

// A CP437 message with a long subject (header at offset 80) and a UTF-8 one
// with a long subject and sender (offset 180).
PacketBuilder Modern_packet() {
  PacketBuilder p;
  p.user("JANE DOE").conference(0, "Main");
  p.message({.From = "SYSOP", .Subject = "Another long subject that", .Number = "7", .Text = "Plain"});
  p.message({.From = "ALEXANDRA LONGNAME-WHITFI", .Subject = "A subject much longer tha", .Number = "8",
             .Text = "Hola se\xC3\xB1or"});
  p.raw_file("HEADERS.DAT", std::string("[80]\r\nSubject: ") + LongSubject + "\r\n[180]\r\nUtf8: true\r\nSubject: " +
                                Utf8Subject + "\r\nSender: Alexandra Longname-Whitfield\r\n");
  return p;
}

// 26 December 2026, 03:45 in New York.
std::time_t Boxing_day() { return 1798274700; }

// A section's lines as the reply packet writes them for a reply of that
// clock in conference 0, between its name and its Editor line.
std::string Section(const std::string& name, const std::string& lines) {
  return "[" + name + "]\r\nConference: 0\r\nWhenWritten: 20261226034500-0500  212c\r\n" + lines + "Editor: Zantrel " +
         ProgramVersion + "\r\n";
}

// A reply run whose editor appends one line, ending with "rep". Replies
// are written at Boxing_day(), in the zone of New York without summer time.
struct LongReplyRun {
  ReaderRun run;
  std::string zone_before;
  bool had_zone = false;
  explicit LongReplyRun(const PacketBuilder& p) : run(p) {
    if (const char* zone = std::getenv("TZ")) zone_before = zone, had_zone = true;
    setenv("TZ", "EST5", 1);
    tzset();
    Reply_clock = Boxing_day;
    Write_file(run.home() + "/ed.sh", "printf 'Typed\\n' >> \"$1\"\n");
    Config.EditorCommand = "sh ed.sh";
    Config.ReaderSig = "";
    Config.TaglineFile = "";
    Config.MarginInReplies = 0;
    Program.CurrentSigFile = "";
    BbsRecord.BbsReplyHeaderLine = "";
    Config.UploadDir = run.home() + "/upload";
    std::filesystem::create_directories(Config.UploadDir.str());
    PacketArchiveType = 1;
    ReplyCount = 0;
    ReplyIndex.clear();
  }
  ~LongReplyRun() {
    Reply_clock = [] { return std::time(nullptr); };
    if (had_zone) setenv("TZ", zone_before.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  std::string work(const std::string& name) const { return run.home() + "/REPWORK/" + name; }
  // A file of the reply packet; "" when it is not there.
  std::string packed(const std::string& name) const {
    std::string rep = Config.UploadDir.str() + "/TESTBBS.rep", out = run.home() + "/unpacked";
    std::filesystem::remove(out);
    std::system(("unzip -p '" + rep + "' '" + name + "' > '" + out + "' 2>/dev/null").c_str());
    return Read_file(out);
  }
};

// A message text with its E3h line ends as LF.
std::string Lines(std::string text) {
  for (char& c : text)
    if (c == '\xE3') c = '\n';
  return text;
}

std::string Field(const std::string& header, std::size_t offset) { return header.substr(offset, 25); }

TEST(LongReply, DialogStartsWithTheLongFieldsCutTo25) {
  LongReplyRun r(Modern_packet());
  r.run.keys().type("<Enter>r");
  r.run.keys().snap("dialog");
  r.run.keys().type("<Esc>");
  r.run.start();
  const VideoMemory& s = r.run.snapshot("dialog");
  EXPECT_NE(Screen_row(s, DialogTop + 7).find("Subject        [ A subject much longer tha ]"), std::string::npos);
  EXPECT_NE(Screen_row(s, DialogTop + 8).find("Receiver       [ ALEXANDRA LONGNAME-WHITFI ]"), std::string::npos);
}

// The header holds the first 25 characters, HEADERS.DAT the whole fields;
// the reply to the UTF-8 message is UTF-8 in the message file, its lines
// ended by LF as a BBS splits a text that says Utf8.
TEST(LongReply, ReplyPacketCarriesTheWholeFields) {
  const struct {
    const char* keys;
    std::string subject, to, text, section;
  } cases[] = {
      {"r<Enter><Tab>rep<Enter>", "Another long subject that", "SYSOP                    ", "S> Plain\xE3Typed\xE3\xE3",
       Section("80", std::string("To: SYSOP\r\nSubject: ") + LongSubject + "\r\n")},
      {"<Enter>r<Enter><Tab>rep<Enter>", "A subject much longer tha", "ALEXANDRA LONGNAME-WHITFI",
       "AL> Hola se\xC3\xB1or\nTyped\n\n",
       Section("80", std::string("To: ALEXANDRA LONGNAME-WHITFIELD\r\nSubject: ") + Utf8Subject + "\r\nUtf8: true\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    LongReplyRun r(Modern_packet());
    r.run.keys().type(c.keys);
    r.run.start();
    std::string msg = r.packed("TESTBBS.msg");
    ASSERT_EQ(msg.size(), 3u * 128);
    std::string header = msg.substr(128, 128), text = msg.substr(256);
    EXPECT_EQ(Field(header, 71), c.subject);
    EXPECT_EQ(Field(header, 21), c.to);
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), c.text);
    EXPECT_TRUE(Is_valid_utf8(Lines(text)));
    EXPECT_EQ(r.packed("HEADERS.DAT"), c.section);
    EXPECT_EQ(Rep_faults("TESTBBS", msg, r.packed("HEADERS.DAT")), std::vector<std::string>{});
    // Sent: nothing of the reply stays, its long fields neither.
    EXPECT_FALSE(std::filesystem::exists(r.work("0.lhd")));
  }
}

// Every reply has a section, named by where its header lies; a changed
// subject is the header's own.
TEST(LongReply, EveryReplyHasItsSection) {
  {
    LongReplyRun r(Modern_packet());
    r.run.keys().type("r<Down><Down><Del><Enter>New<Enter><Home><Enter><Enter>r<Enter><Tab>rep<Enter>");
    r.run.start();
    std::string msg = r.packed("TESTBBS.msg");
    ASSERT_EQ(msg.size(), 5u * 128);
    EXPECT_EQ(Field(msg.substr(128), 71), "New                      ");
    EXPECT_EQ(r.packed("HEADERS.DAT"),
              Section("80", "To: SYSOP\r\nSubject: New\r\n") +
                  Section("180", std::string("To: ALEXANDRA LONGNAME-WHITFIELD\r\nSubject: ") + Utf8Subject +
                                     "\r\nUtf8: true\r\n"));
  }
  {
    LongReplyRun r(Modern_packet());
    r.run.keys().type("r<Down><Down><Del><Enter>New<Enter><Home><Enter><Tab>rep<Enter>");
    r.run.start();
    EXPECT_EQ(r.packed("TESTBBS.msg").size(), 3u * 128);
    EXPECT_EQ(r.packed("HEADERS.DAT"), Section("80", "To: SYSOP\r\nSubject: New\r\n"));
    EXPECT_EQ(Rep_faults("TESTBBS", r.packed("TESTBBS.msg"), r.packed("HEADERS.DAT")), std::vector<std::string>{});
  }
}

// The long fields live beside the reply as n.lhd until the reply goes; a
// later message under the same number never takes them over.
TEST(LongReply, SideFileLivesAndDiesWithTheReply) {
  LongReplyRun r(Modern_packet());
  r.run.keys().type("<Enter>r<Enter>");
  r.run.keys().call([&] {
    EXPECT_EQ(Read_file(r.work("0.lhd")), std::string("Subject: ") + Utf8Subject +
                                              "\r\nTo: ALEXANDRA LONGNAME-WHITFIELD\r\nUtf8: true\r\nText: UTF-8\r\n");
    Delete_reply(0);
    EXPECT_FALSE(std::filesystem::exists(r.work("0.lhd")));
    Write_file(r.work("0.lhd"), "Subject: left by a crash\r\n");
  });
  r.run.keys().type("e<Enter>");
  r.run.keys().call([&] {
    // A new message takes the subject, in CP437, and nothing of the stale file.
    EXPECT_TRUE(std::filesystem::exists(r.work("0.hdr")));
    EXPECT_EQ(Read_file(r.work("0.lhd")), std::string("Subject: ") + Utf8Subject + "\r\n");
  });
  r.run.start();
}

// A subject changed in the reply list's header edit is as typed: the long
// one goes, the rest stays (a UTF-8 reply keeps each field whole in UTF-8).
TEST(LongReply, HeaderEditLetsAChangedLongFieldGo) {
  LongReplyRun r(Modern_packet());
  r.run.keys().type("<Enter>r<Enter>oh<Down><Enter>");
  for (int i = 0; i < 50; ++i) r.run.keys().type("<BS>");
  r.run.keys().type("New<Enter><Esc><Esc>");
  r.run.start();
  EXPECT_EQ(Read_file(r.work("0.hdr")).substr(71, 25), "New                      ");
  EXPECT_EQ(Read_file(r.work("0.lhd")), "Subject: New\r\nTo: ALEXANDRA LONGNAME-WHITFIELD\r\nUtf8: true\r\nText: UTF-8\r\n");
}

// The header edit takes a subject and a receiver of 50 characters, as the
// compose dialog does, starting from the whole ones: the header keeps the
// first 25, HEADERS.DAT the whole; the bracket shows the 25 again.
TEST(LongReply, HeaderEditTakesFiftyCharacters) {
  const std::string subject = std::string(Utf8Subject) + "!";  // 50
  const std::string receiver = "Alexandra Longname-Whitfield of the Hills";
  LongReplyRun r(Modern_packet());
  r.run.keys().type("<Enter>r<Enter>oh<Down><Enter>!<Enter><Down><Enter>");
  for (int i = 0; i < 50; ++i) r.run.keys().type("<BS>");
  r.run.keys().type(receiver + "<Enter>");
  r.run.keys().snap("edited");
  r.run.keys().type("<Esc><Esc><Tab>rep<Enter>");
  r.run.start();
  const VideoMemory& s = r.run.snapshot("edited");
  auto item = [&](int row, const char* name) {
    std::string text = Screen_row(s, row);
    return text.substr(text.find(name), 68);
  };
  EXPECT_EQ(item(DialogTop + 5, "Subject"), "Subject        [ " + subject.substr(0, 25) + " ]" + std::string(24, ' '));
  EXPECT_EQ(item(DialogTop + 6, "Receiver"), "Receiver       [ " + receiver.substr(0, 25) + " ]" + std::string(24, ' '));
  std::string msg = r.packed("TESTBBS.msg");
  ASSERT_EQ(msg.size(), 3u * 128);
  EXPECT_EQ(Field(msg.substr(128), 71), subject.substr(0, 25));
  EXPECT_EQ(Field(msg.substr(128), 21), receiver.substr(0, 25));
  EXPECT_EQ(r.packed("HEADERS.DAT"),
            Section("80", "To: " + receiver + "\r\nSubject: " + subject + "\r\nUtf8: true\r\n"));
  EXPECT_EQ(Rep_faults("TESTBBS", msg, r.packed("HEADERS.DAT")), std::vector<std::string>{});
}

// A reply packet taken back brings the long fields and the UTF-8 text
// into the store as they were.
TEST(LongReply, OpenrepBringsTheLongFieldsBack) {
  LongReplyRun r(Modern_packet());
  r.run.keys().type("<Enter>r<Enter><Tab>rep<Enter><Tab>openrep<Enter>");
  r.run.start();
  EXPECT_EQ(Read_file(r.work("0.txt")), "AL> Hola se\xC3\xB1or\r\nTyped\r\n\r\n");
  EXPECT_EQ(Read_file(r.work("0.lhd")), std::string("Subject: ") + Utf8Subject +
                                            "\r\nTo: ALEXANDRA LONGNAME-WHITFIELD\r\nUtf8: true\r\nText: UTF-8\r\n");
}

// A reply in an 8-bit charset taken back from its reply packet goes out
// again byte for byte, and so does a UTF-8 reply that a store of an earlier
// version holds in CP437 beside "Utf8: true".
TEST(LongReply, RepliesInOtherCharsetsGoOutAgainAsTheyWent) {
  EnvSetting utf8("LC_ALL", "C.UTF-8");
  PacketBuilder p;
  p.user("JANE DOE").conference(0, "Main");
  p.message({.From = "\x88\xA2\xA0\xAD", .Subject = "Cut", .Number = "7", .Text = "\x8F\xE0\xA8\xA2\xA5\xE2"});
  p.raw_file("HEADERS.DAT", "[80]\r\nX-FTN-CHRS: CP866 2\r\nSender: \x88\xA2\xA0\xAD\r\nSubject: \xAC\xA8\xE0\r\n");
  LongReplyRun r(p);
  std::string msg, headers;
  r.run.keys().type("r<Enter>");
  r.run.keys().call([&] {
    // Reply 1 as an earlier version stored it.
    std::string hdr = Read_file(r.work("0.hdr"));
    hdr[128] = 1;
    Write_file(r.work("1.hdr"), hdr);
    Write_file(r.work("1.txt"), "Hola se\xA4or\r\n");
    Write_file(r.work("1.lhd"), "Utf8: true\r\n");
    Load_replyindex();
  });
  r.run.keys().type("<Tab>rep<Enter>");
  r.run.keys().call([&] { msg = r.packed("TESTBBS.msg"), headers = r.packed("HEADERS.DAT"); });
  r.run.keys().type("<Tab>openrep<Enter><Tab>rep<Enter>");
  r.run.start();
  ASSERT_EQ(msg.size(), 5u * 128);
  EXPECT_EQ(msg.substr(256, 20), "\x88> \x8F\xE0\xA8\xA2\xA5\xE2\xE3Typed\xE3\xE3   ");
  EXPECT_EQ(msg.substr(512, 13), "Hola se\xC3\xB1or\n ");
  // The earlier store's header holds the stand-ins of the CP866 fields.
  EXPECT_EQ(headers, Section("80", "To: \x88\xA2\xA0\xAD\r\nSubject: \xAC\xA8\xE0\r\nX-FTN-CHRS: CP866 2\r\n") +
                         Section("180", "To: ????\r\nSubject: ???\r\nUtf8: true\r\n"));
  EXPECT_EQ(Rep_faults("TESTBBS", msg, headers), std::vector<std::string>{});
  EXPECT_EQ(r.packed("TESTBBS.msg"), msg);
  EXPECT_EQ(r.packed("HEADERS.DAT"), headers);
}

// A new message takes a subject and a receiver longer than 25 characters
// as typed: the header keeps their first 25, HEADERS.DAT the whole ones.
// The bracket shows the first 25 again, nothing of the typing after it.
TEST(LongReply, NewMessageTakesALongSubjectAndReceiver) {
  const std::string subject = "Weekend courses in the hills: dates and places";
  const std::string receiver = "Alexandra Longname-Whitfield";
  LongReplyRun r(Modern_packet());
  r.run.keys().type("e<Down><Down><Del><Enter>" + subject + "<Enter><Down><Del><Enter>" + receiver + "<Enter>");
  r.run.keys().snap("typed");
  r.run.keys().type("<Home><Enter><Tab>rep<Enter>");
  r.run.start();
  const VideoMemory& s = r.run.snapshot("typed");
  // Columns 7 to 74, up to the window's right edge.
  auto item = [&](int row) {
    std::string text = Screen_row(s, row);
    return text.substr(text.find("Subject") == std::string::npos ? text.find("Receiver") : text.find("Subject"), 68);
  };
  EXPECT_EQ(item(DialogTop + 7), "Subject        [ " + subject.substr(0, 25) + " ]" + std::string(24, ' '));
  EXPECT_EQ(item(DialogTop + 8), "Receiver       [ " + receiver.substr(0, 25) + " ]" + std::string(24, ' '));
  std::string msg = r.packed("TESTBBS.msg");
  ASSERT_EQ(msg.size(), 3u * 128);
  EXPECT_EQ(Field(msg.substr(128), 71), subject.substr(0, 25));
  EXPECT_EQ(Field(msg.substr(128), 21), receiver.substr(0, 25));
  EXPECT_EQ(r.packed("HEADERS.DAT"), Section("80", "To: " + receiver + "\r\nSubject: " + subject + "\r\n"));
}

TEST(LongReply, Cp437TextAsUtf8KeepsBytesBelow80hAndNeverMakesE3h) {
  EXPECT_EQ(Cp437_text_to_utf8("se\xA4or\t\x1B[1m\xE3"), "se\xC3\xB1or\t\x1B[1m\xCF\x80");
  for (int b = 0x80; b < 0x100; ++b)
    EXPECT_EQ(Cp437_text_to_utf8(std::string(1, static_cast<char>(b))).find('\xE3'), std::string::npos) << b;
}

}  // namespace

// A message that is UTF-8 without saying so (no section, or one that says
// CP437) is answered in UTF-8 as a tagged one is.
TEST(LongReply, UntaggedUtf8MessageIsAnsweredInUtf8) {
  for (const char* section : {"", "[80]\r\nUtf8 = false\r\nX-FTN-CHRS: CP437 2\r\n"}) {
    SCOPED_TRACE(section);
    PacketBuilder p;
    p.user("JANE DOE").conference(0, "Main");
    p.message({.From = "SYSOP", .Subject = "Papers", .Number = "7", .Text = "Se\xC3\xB1or, driver's licence"});
    if (*section) p.raw_file("HEADERS.DAT", section);
    LongReplyRun r(p);
    r.run.keys().type("r<Enter><Tab>rep<Enter>");
    r.run.start();
    std::string msg = r.packed("TESTBBS.msg");
    ASSERT_EQ(msg.size(), 3u * 128);
    std::string text = msg.substr(256);
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), "S> Se\xC3\xB1or, driver's licence\nTyped\n\n");
    EXPECT_EQ(r.packed("HEADERS.DAT"), Section("80", "To: SYSOP\r\nSubject: Papers\r\nUtf8: true\r\n"));
    EXPECT_EQ(Rep_faults("TESTBBS", msg, r.packed("HEADERS.DAT")), std::vector<std::string>{});
  }
}

// A reply names the message it answers twice: by its number in header
// bytes 108-115 and by its Message-ID as In-Reply-To; a number the BBS
// cannot keep whole (above 7FFFFFh) is left out, the id does the work.
// The reply has no Message-ID of its own, and the packet passes the
// BBS's import rules.
TEST(LongReply, ReplyNamesItsParentByNumberAndMessageId) {
  const struct {
    const char* number;
    std::string reference;
  } cases[] = {{"7", "7       "}, {"9000000", "        "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    PacketBuilder p;
    p.user("JANE DOE").conference(0, "Main");
    p.message({.From = "SYSOP", .Subject = "Modems", .Number = c.number, .Text = "Plain"});
    p.raw_file("HEADERS.DAT", "[80]\nMessage-ID: <7.general@bbs.example>\nSender: Sysop\nConference: 0\n");
    LongReplyRun r(p);
    r.run.keys().type("r<Enter><Tab>rep<Enter>");
    r.run.start();
    const std::string msg = r.packed("TESTBBS.msg"), headers = r.packed("HEADERS.DAT");
    ASSERT_EQ(msg.size(), 3u * 128);
    EXPECT_EQ(msg.substr(128 + 108, 8), c.reference);
    EXPECT_EQ(headers, Section("80", "To: SYSOP\r\nSubject: Modems\r\nIn-Reply-To: <7.general@bbs.example>\r\n"));
    EXPECT_EQ(Rep_faults("TESTBBS", msg, headers), std::vector<std::string>{});
  }
}

// A reply packet opened again keeps the Message-ID each reply answers, so
// the packet made from it again names it too.
TEST(LongReply, OpenrepKeepsTheMessageIdAnswered) {
  PacketBuilder p;
  p.user("JANE DOE").conference(0, "Main");
  p.message({.From = "SYSOP", .Subject = "Modems", .Number = "7", .Text = "Plain"});
  p.raw_file("HEADERS.DAT", "[80]\nMessage-ID: <7.general@bbs.example>\n");
  LongReplyRun r(p);
  r.run.keys().type("r<Enter><Tab>rep<Enter><Tab>openrep<Enter>");
  r.run.start();
  EXPECT_EQ(Read_file(r.work("0.lhd")), "In-Reply-To: <7.general@bbs.example>\r\n");
}

// The checker of the import rules finds each rule a packet breaks.
TEST(RepCheck, NamesEachBrokenRule) {
  auto pad = [](const std::string& field, std::size_t width) { return field + std::string(width - field.size(), ' '); };
  std::string header = " " + pad("0", 7) + "12-26-2603:45" + pad("SYSOP", 25) + pad("JANE DOE", 25) + pad("Modems", 25) +
                       std::string(12, ' ') + pad("7", 8) + pad("2", 6) + '\xE1' + std::string(5, '\0');
  ASSERT_EQ(header.size(), 128u);
  const std::string block0 = "TESTBBS" + std::string(121, ' ');
  const std::string text = "Hello\xE3" + std::string(122, ' ');
  const std::string good = "[80]\r\nConference: 0\r\nWhenWritten: 20261226034500-0500  212c\r\nTo: SYSOP\r\n"
                           "Subject: Modems\r\nEditor: Zantrel\r\n";
  EXPECT_EQ(Rep_faults("TESTBBS", block0 + header + text, good), std::vector<std::string>{});
  const struct {
    std::string msg, headers, fault;
  } cases[] = {
      {block0 + header + text, "", "message [80]: has no section in HEADERS.DAT"},
      {block0 + header + text, good + "Message-ID: <1@x>\r\n", "message [80]: carries message-id, which the BBS sets itself"},
      {block0 + header + text, "[80]\r\nConference: 0\r\nWhenWritten: 20261226034500-0500  0000\r\nTo: SYSOP\r\nSubject: Modems\r\nEditor: Z\r\n",
       "message [80]: WhenWritten's zone code is 0: the BBS would put its import time in its place"},
      {block0 + header + text, "[80]\r\nConference: 3\r\nWhenWritten: 20261226034500-0500  212c\r\nTo: SYSOP\r\nSubject: Modems\r\nEditor: Z\r\n",
       "message [80]: Conference differs from bytes 1-7: the BBS rejects the message"},
      {block0 + header + "Hello\r\xE3" + std::string(121, ' '), good, "message [80]: a CR in the text"},
      {block0 + header.substr(0, 1) + "      0" + header.substr(8) + text, good,
       "message [80]: bytes 1-7 are no left-justified conference number"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> faults = Rep_faults("TESTBBS", c.msg, c.headers);
    EXPECT_NE(std::find(faults.begin(), faults.end(), c.fault), faults.end()) << c.fault;
  }
}

// A reply goes out in the charset of the message it answers, its quote,
// receiver and subject with every character of it: UTF-8 as UTF-8, CP866
// and Latin-1 in theirs with the charset named for the BBS. A Latin-1 reply
// holding "ã", whose byte is the QWK line end, goes out in UTF-8 instead.
// A name in another charset is upper-cased in its ASCII letters only: the
// bytes that are "ä", "å" and "ö" in CP437 are other letters there (Д, Ж
// and Ф in CP866) or halves of a UTF-8 letter, and must reach the reply
// as they came.
TEST(LongReply, ANameInAnotherCharsetReachesTheReplyAsItCame) {
  const struct {
    const char* Name;
    std::string From, Section, To;
  } cases[] = {
      {"CP866", "\x84\xAC\xA8\xE2\xE0\xA8\xA9 \x94\xAE\xAA", "X-FTN-CHRS: CP866 2\r\n",
       "\x84\xAC\xA8\xE2\xE0\xA8\xA9 \x94\xAE\xAA"},
      // "у" is E3h in CP866, the BBS's line end: such a reply goes out in UTF-8.
      {"CP866 in UTF-8", "\x84\xAC\xA8\xE2\xE0\xA8\xA9 \x86\xE3\xAA", "X-FTN-CHRS: CP866 2\r\n",
       "Дмитрий Жук"},
      {"UTF-8", "\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0 Fox", "Utf8: true\r\n",
       "\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0 FOX"},
  };
  EnvSetting utf8("LC_ALL", "C.UTF-8");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    PacketBuilder p;
    p.user("JANE DOE").conference(0, "Main");
    p.message({.From = c.From, .Subject = "Hello", .Number = "7", .Text = "Text"});
    p.raw_file("HEADERS.DAT", "[80]\r\n" + c.Section);
    LongReplyRun r(p);
    Write_file(r.run.home() + "/ed.sh", "printf 'Typed\\n' >> \"$1\"\n");
    r.run.keys().type("r<Enter>o<Esc><Tab>rep<Enter>");
    r.run.start();
    const std::string msg = r.packed("TESTBBS.msg"), headers = r.packed("HEADERS.DAT");
    ASSERT_GE(msg.size(), 3u * 128);
    EXPECT_EQ(Field(msg.substr(128), 21), Pad_text(c.To, 25));
    EXPECT_NE(headers.find("To: " + c.To + "\r\n"), std::string::npos) << headers;
    EXPECT_EQ(Rep_faults("TESTBBS", msg, headers), std::vector<std::string>{});
  }
}

TEST(LongReply, ReplyGoesOutInTheCharsetOfTheMessage) {
  const struct {
    const char* Name;
    std::string From, Section, Text;
    std::string To, Subject, Quote, Lines;  // as the reply packet holds them
    std::string Seen;                         // the quote as the editor got it
    std::string ListTo;                       // the start of the reply list's row
  } cases[] = {
      {"UTF-8", "PAT",
       "Utf8: true\r\nSubject: \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n",
       "se\xC3\xB1or \xE2\x82\xAC" "5 \xE2\x80\x9C" "comillas\xE2\x80\x9D \xE2\x80\x94 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
       "PAT", "Привет", "P> señor €5 “comillas” — Привет\nTyped\n\n", "Utf8: true\r\n",
       "P> señor €5 “comillas” — Привет\r\n",
       "PAT                        Привет"},
      {"CP866", "\x88\xA2\xA0\xAD \x8F\xA5\xE2\xE0\xAE\xA2",
       "X-FTN-CHRS: CP866 2\r\nSender: \x88\xA2\xA0\xAD \x8F\xA5\xE2\xE0\xAE\xA2\r\n"
       "Subject: \x8F\xE0\xA8\xA2\xA5\xE2 \xAC\xA8\xE0\r\n",
       "\x8F\xE0\xA8\xA2\xA5\xE2 \xAC\xA8\xE0", "\x88\xA2\xA0\xAD \x8F\xA5\xE2\xE0\xAE\xA2",
       "\x8F\xE0\xA8\xA2\xA5\xE2 \xAC\xA8\xE0", "\x88\x8F> \x8F\xE0\xA8\xA2\xA5\xE2 \xAC\xA8\xE0\xE3Typed\xE3\xE3",
       "X-FTN-CHRS: CP866 2\r\n", "ИП> Привет мир\r\n",
       "Иван Петров                Привет мир"},
      {"Latin-1", "THORUNN",
       "Utf8 = false\r\nX-FTN-CHRS: LATIN-1 2\r\nSender: \xDE\xF3runn \xCDsdal\r\nSubject: \xD8resund\r\n",
       "\xD8resund", "\xDE\xF3RUNN \xCDSDAL", "\xD8resund", "\xDE\xCD> \xD8resund\xE3Typed\xE3\xE3",
       "X-FTN-CHRS: LATIN-1 2\r\n", "ÞÍ> Øresund\r\n",
       "ÞóRUNN ÍSDAL               Øresund"},
      {"Latin-1 with a", "THORUNN",
       "Utf8 = false\r\nX-FTN-CHRS: LATIN-1 2\r\nSender: \xDE\xF3runn \xCDsdal\r\nSubject: S\xE3o Paulo\r\n",
       "\xD8resund", "ÞóRUNN ÍSDAL", "São Paulo", "ÞÍ> Øresund\nTyped\n\n", "Utf8: true\r\n", "ÞÍ> Øresund\r\n",
       "ÞóRUNN ÍSDAL               São Paulo"},
  };
  EnvSetting utf8("LC_ALL", "C.UTF-8");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    PacketBuilder p;
    p.user("JANE DOE").conference(0, "Main");
    p.message({.From = c.From, .Subject = "Cut", .Number = "7", .Text = c.Text});
    p.raw_file("HEADERS.DAT", "[80]\r\n" + c.Section);
    LongReplyRun r(p);
    Write_file(r.run.home() + "/ed.sh", "cp \"$1\" seen.txt\nprintf 'Typed\\n' >> \"$1\"\n");
    r.run.keys().type("r<Enter>o");
    r.run.keys().snap("replies");
    r.run.keys().type("<Esc><Tab>rep<Enter>");
    r.run.start();
    EXPECT_EQ(Read_file(r.run.home() + "/seen.txt"), c.Seen);
    // The reply list shows the receiver and the subject in their own characters.
    const std::string row = Screen_row(r.run.snapshot("replies"), DialogTop + 2);
    EXPECT_NE(row.find(c.ListTo), std::string::npos) << row;
    const std::string msg = r.packed("TESTBBS.msg"), headers = r.packed("HEADERS.DAT");
    ASSERT_EQ(msg.size(), 3u * 128);
    const std::string text = msg.substr(256);
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), c.Quote);
    EXPECT_EQ(Field(msg.substr(128), 21), Pad_text(c.To, 25));
    EXPECT_EQ(Field(msg.substr(128), 71), Pad_text(c.Subject, 25));
    EXPECT_EQ(headers, Section("80", "To: " + c.To + "\r\nSubject: " + c.Subject + "\r\n" + c.Lines));
    EXPECT_EQ(Rep_faults("TESTBBS", msg, headers), std::vector<std::string>{});
  }
}

// A new message starts with the subject shown; where that is in letters
// CP437 lacks, it is written in the message's charset, so the subject and
// what the user types there stay as they are.
TEST(LongReply, NewMessageKeepsASubjectInOtherLetters) {
  PacketBuilder p;
  p.user("JANE DOE").conference(0, "Main").conference(9, "Russian");
  p.message({.Conference = 9, .From = "IVAN", .Subject = "CP", .Number = "7", .Text = "\x8F\xE0\xA8\xA2\xA5\xE2"});
  p.raw_file("HEADERS.DAT", "[80]\r\nX-FTN-CHRS: CP866 2\r\nSubject: \x8F\xE0\xA8\xA2\xA5\xE2 \xAC\xA8\xE0\r\n");
  LongReplyRun r(p);
  Write_file(r.run.home() + "/ed.sh", "printf '\\320\\237\\320\\276\\320\\272\\320\\260\\n' >> \"$1\"\n");  // Пока
  r.run.keys().type("e");
  r.run.keys().snap("dialog");
  r.run.keys().type("<Enter>");
  r.run.keys().call([&] {
    EXPECT_EQ(Read_file(r.work("0.lhd")), "Subject: Привет мир\r\nTo: ALL\r\nCharset: CP866\r\nText: UTF-8\r\n");
    EXPECT_EQ(Read_file(r.work("0.txt")).substr(0, std::string("Пока\n").size()), "Пока\n");
  });
  r.run.start();
  EXPECT_NE(Screen_row(r.run.snapshot("dialog"), DialogTop + 7).find("Subject        [ Привет мир"), std::string::npos)
      << Screen_row(r.run.snapshot("dialog"), DialogTop + 7);
}

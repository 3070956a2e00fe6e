// Replies to messages with long headers and in UTF-8: the dialog starts
// with the fields cut to 25, the store keeps the whole ones beside the
// reply, and the reply packet carries them in HEADERS.DAT.
#include <gtest/gtest.h>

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
#include "support/headless_run.h"
#include "support/reader_run.h"
#include "support/temp_dir.h"
#include "ui/screen.h"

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

// A reply run whose editor appends one line, ending with "rep".
struct LongReplyRun {
  ReaderRun run;
  explicit LongReplyRun(const PacketBuilder& p) : run(p) {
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
// the reply to the UTF-8 message is UTF-8 in the message file.
TEST(LongReply, ReplyPacketCarriesTheWholeFields) {
  const struct {
    const char* keys;
    std::string subject, to, text, section;
  } cases[] = {
      {"r<Enter><Tab>rep<Enter>", "Another long subject that", "SYSOP                    ", "S> Plain\xE3Typed\xE3\xE3",
       std::string("[80]\r\nSubject: ") + LongSubject + "\r\nTo: SYSOP\r\n"},
      {"<Enter>r<Enter><Tab>rep<Enter>", "A subject much longer tha", "ALEXANDRA LONGNAME-WHITFI",
       "AL> Hola se\xC3\xB1or\xE3Typed\xE3\xE3",
       std::string("[80]\r\nSubject: ") + Utf8Subject + "\r\nTo: ALEXANDRA LONGNAME-WHITFIELD\r\nUtf8: true\r\n"},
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
    // Sent: nothing of the reply stays, its long fields neither.
    EXPECT_FALSE(std::filesystem::exists(r.work("0.lhd")));
  }
}

// Only a reply that needs a section gets one, named by where its header
// lies; a changed subject is the header's own; none needed, no file.
TEST(LongReply, SectionsOnlyForRepliesThatNeedThem) {
  {
    LongReplyRun r(Modern_packet());
    r.run.keys().type("r<Down><Down><Del><Enter>New<Enter><Home><Enter><Enter>r<Enter><Tab>rep<Enter>");
    r.run.start();
    std::string msg = r.packed("TESTBBS.msg");
    ASSERT_EQ(msg.size(), 5u * 128);
    EXPECT_EQ(Field(msg.substr(128), 71), "New                      ");
    EXPECT_EQ(r.packed("HEADERS.DAT"), std::string("[180]\r\nSubject: ") + Utf8Subject +
                                           "\r\nTo: ALEXANDRA LONGNAME-WHITFIELD\r\nUtf8: true\r\n");
  }
  {
    LongReplyRun r(Modern_packet());
    r.run.keys().type("r<Down><Down><Del><Enter>New<Enter><Home><Enter><Tab>rep<Enter>");
    r.run.start();
    EXPECT_EQ(r.packed("TESTBBS.msg").size(), 3u * 128);
    EXPECT_EQ(r.packed("HEADERS.DAT"), "");
  }
}

// The long fields live beside the reply as n.lhd until the reply goes; a
// later message under the same number never takes them over.
TEST(LongReply, SideFileLivesAndDiesWithTheReply) {
  LongReplyRun r(Modern_packet());
  r.run.keys().type("<Enter>r<Enter>");
  r.run.keys().call([&] {
    EXPECT_EQ(Read_file(r.work("0.lhd")),
              std::string("Subject: ") + Utf8Subject + "\r\nTo: ALEXANDRA LONGNAME-WHITFIELD\r\nUtf8: true\r\n");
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

// A subject changed in the reply list's header edit is the header's own:
// the long one goes, the rest stays.
TEST(LongReply, HeaderEditLetsAChangedLongFieldGo) {
  LongReplyRun r(Modern_packet());
  r.run.keys().type("<Enter>r<Enter>oh<Down><Enter>");
  for (int i = 0; i < 25; ++i) r.run.keys().type("<BS>");
  r.run.keys().type("New<Enter><Esc><Esc>");
  r.run.start();
  EXPECT_EQ(Read_file(r.work("0.hdr")).substr(71, 25), "New                      ");
  EXPECT_EQ(Read_file(r.work("0.lhd")), "To: ALEXANDRA LONGNAME-WHITFIELD\r\nUtf8: true\r\n");
}

// A reply packet taken back brings the long fields and the UTF-8 text
// into the store as they were.
TEST(LongReply, OpenrepBringsTheLongFieldsBack) {
  LongReplyRun r(Modern_packet());
  r.run.keys().type("<Enter>r<Enter><Tab>rep<Enter><Tab>openrep<Enter>");
  r.run.start();
  EXPECT_EQ(Read_file(r.work("0.txt")), "AL> Hola se\xA4or\r\nTyped\r\n\r\n");
  EXPECT_EQ(Read_file(r.work("0.lhd")),
            std::string("Subject: ") + Utf8Subject + "\r\nTo: ALEXANDRA LONGNAME-WHITFIELD\r\nUtf8: true\r\n");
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
  EXPECT_EQ(r.packed("HEADERS.DAT"), "[80]\r\nSubject: " + subject + "\r\nTo: " + receiver + "\r\n");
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
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), "S> Se\xC3\xB1or, driver's licence\xE3Typed\xE3\xE3");
    EXPECT_EQ(r.packed("HEADERS.DAT"), "[80]\r\nSubject: Papers\r\nTo: SYSOP\r\nUtf8: true\r\n");
  }
}

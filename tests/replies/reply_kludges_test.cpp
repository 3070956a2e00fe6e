// The kludge lines at the top of a reply's text: "To:" and "Subject:" with
// the whole fields, written only for a BBS whose last packet held
// TOREADER.EXT (it reads them) and for mail; any other BBS gets the whole
// fields in HEADERS.DAT alone, where a "To:" line would show as text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "host/charsets.h"
#include "qwk/archivers.h"
#include "qwk/toreader_file.h"
#include "records/bbs_record.h"
#include "replies/write_reply.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "support/reader_run.h"
#include "support/rep_check.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* LongSubject = "Another long subject that goes on and on";
constexpr const char* Utf8Subject = "A subject much longer than twenty-five characters";

// A CP437 message with a long subject, and a UTF-8 one with a long
// subject and sender.
PacketBuilder Modern_packet() {
  PacketBuilder p;
  p.user("JANE DOE").conference(0, "Main").conference(5, "Chat");
  p.message({.Conference = 5, .From = "SYSOP", .Subject = "Another long subject that", .Number = "7",
             .Text = "Plain"});
  p.message({.Conference = 5, .From = "ALEXANDRA LONGNAME-WHITFI", .Subject = "A subject much longer tha",
             .Number = "8", .Text = "Hola se\xC3\xB1or"});
  p.raw_file("HEADERS.DAT", std::string("[80]\r\nSubject: ") + LongSubject + "\r\n[180]\r\nUtf8: true\r\nSubject: " +
                                Utf8Subject + "\r\nSender: Alexandra Longname-Whitfield\r\n");
  return p;
}

std::string Without_cr(std::string text) {
  std::erase(text, '\r');
  return text;
}

std::time_t Boxing_day() { return 1798274700; }

struct KludgeRun {
  ReaderRun run;
  explicit KludgeRun(const PacketBuilder& p) : run(p) {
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
  }
  ~KludgeRun() {
    Reply_clock = [] { return std::time(nullptr); };
    unsetenv("TZ");
    tzset();
  }
  std::string packed(const std::string& name) const {
    std::string rep = Config.UploadDir.str() + "/TESTBBS.rep", out = run.home() + "/unpacked";
    std::filesystem::remove(out);
    std::system(("unzip -p '" + rep + "' '" + name + "' > '" + out + "' 2>/dev/null").c_str());
    return Read_file(out);
  }
};

TEST(ReplyKludges, WrittenOnlyForABbsThatReadsThem) {
  const std::string subject_line = std::string("Subject: ") + LongSubject + "\xE3";
  const struct {
    const char* what;
    const char* keys;
    uint8_t qwke;
    uint16_t email_area;
    std::string text;
  } cases[] = {
      {"no QWKE", "r<Enter>", 0, 32768, "S> Plain\xE3Typed\xE3\xE3"},
      {"QWKE", "r<Enter>", 1, 32768, subject_line + "S> Plain\xE3Typed\xE3\xE3"},
      {"mail", "r<Enter>", 0, 5, subject_line + "> Plain\xE3Typed\xE3"},
      {"QWKE, UTF-8", "<Enter>r<Enter>", 1, 32768,
       std::string("To: ALEXANDRA LONGNAME-WHITFIELD\nSubject: ") + Utf8Subject +
           "\nAL> Hola se\xC3\xB1or\nTyped\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KludgeRun r(Modern_packet());
    BbsRecord.BbsQwke = c.qwke;
    BbsRecord.BbsEmailArea = c.email_area;
    std::string stored;
    r.run.keys().type(c.keys);
    r.run.keys().call([&] { stored = Read_file(r.run.home() + "/REPWORK/0.txt"); });
    r.run.keys().type("<Tab>rep<Enter><Tab>openrep<Enter>");
    r.run.keys().call([&] {
      // Back from the packet, the text is the one written: no kludge line.
      EXPECT_EQ(Without_cr(Read_file(r.run.home() + "/REPWORK/0.txt")), Without_cr(stored));
    });
    r.run.start();
    const std::string msg = r.packed("TESTBBS.msg");
    const std::string text = msg.substr(256);
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), c.text);
    EXPECT_EQ(Rep_faults("TESTBBS", msg, r.packed("HEADERS.DAT")), std::vector<std::string>{});
  }
}

// The BBS's record remembers whether its last packet held TOREADER.EXT.
TEST(ReplyKludges, TheBbsRecordRemembersTheLastPacket) {
  TempDir dir;
  const std::string before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  for (bool qwke : {true, false}) {
    SCOPED_TRACE(qwke);
    if (qwke) Write_file(dir.path() + "/TOREADER.EXT", "ALIAS Jane\r\nAREA 5 a\r\n");
    else std::filesystem::remove(dir.path() + "/TOREADER.EXT");
    Load_packet_areas();
    Name_bbs_record_from_packet();
    ASSERT_EQ(Save_bbs_record(dir.path() + "/TESTBBS.inf"), 0);
    EXPECT_EQ(Read_file(dir.path() + "/TESTBBS.inf")[135], qwke ? '\x01' : '\x00');
  }
  Free_packet_areas();
  std::filesystem::current_path(before);
}

}  // namespace

// Composing replies: the quote prefix and quoted lines, and "r" / "r e" end
// to end in the reader with a scripted editor, the stored files read back
// byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>

#include "host/random.h"
#include "qwk/archivers.h"
#include "qwk/qwk_header.h"
#include "reader/reader_state.h"
#include "records/bbs_record.h"
#include "records/message_flags.h"
#include "replies/reply_store.h"
#include "replies/write_reply.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "support/env_setting.h"
#include "support/headless_run.h"
#include "support/reader_run.h"
#include "support/temp_dir.h"
#include "ui/screen.h"

namespace {

TEST(QuotePrefix, InitialsMarginAndEmail) {
  struct Case {
    const char* receiver;
    bool email, margin;
    const char* prefix;
  } cases[] = {
      {"JOHN SMITH", false, false, "JS> "}, {"JOHN SMITH", false, true, " JS> "},
      {"JOHN SMITH", true, false, "> "},    {"JOHN SMITH", true, true, " > "},
      {"SYSOP", false, false, "S> "},       {"A B C", false, false, "AC> "},
      {" BOB", false, false, "B> "},        {"JOHN ", false, false, "J> "},
      {"", false, true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Quote_prefix(c.receiver, c.email, c.margin), c.prefix) << c.receiver;
}

TEST(QuotedLines, SubjectLinesCutSpacesAndLength) {
  std::string text = std::string("  indented\xE3@SUBJECT: x\xE3") + "ab@SUBJECT\xE3" + "abcd@SUBJECT\xE3" +
                     std::string(70, 'x') + "\xE3" + "past the count";
  EXPECT_EQ(Quoted_lines(text, static_cast<int32_t>(text.size()), 5, "JS> ", true, 40),
            "JS> indented\r\n@SUBJECT: x\r\nab@SUBJECT\r\nJS> abcd@SUBJECT\r\nJS> " + std::string(36, 'x') + "\r\nJS> " +
                std::string(34, 'x') + "\r\n");
  EXPECT_EQ(Quoted_lines(text, 12, 99, "> ", false, 79), ">   indented\r\n> @\r\n");
  // A line over 160 characters goes on as the next line.
  std::string wide(170, 'w');
  EXPECT_EQ(Quoted_lines(wide, 170, 2, "", false, 255), std::string(160, 'w') + "\r\n" + std::string(10, 'w') + "\r\n");
}

// A day of writing the tests can check: 7 March 1999, 14:05 local time.
std::time_t Fixed_clock() {
  std::tm t{};
  t.tm_year = 99;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 14;
  t.tm_min = 5;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

PacketBuilder Two_conferences() {
  PacketBuilder p;
  p.user("JANE DOE").conference(0, "Main").conference(5, "Mail");
  p.message({.Conference = 0, .From = "JOHN SMITH", .To = "JANE DOE", .Subject = "Modems", .Number = "42",
             .Text = "Hello there\n  Second line"});
  p.message({.Conference = 5, .From = "JOHN SMITH", .Subject = "Private", .Number = "43", .Status = "*",
             .Text = "Mail line"});
  return p;
}

constexpr const char* Typed = "Typed by the user\n";  // the editor's own LF line end

// A reply run: the editor is a script in ProgramDir that appends one line.
struct ComposeRun {
  ReaderRun run;
  explicit ComposeRun(const PacketBuilder& p) : run(p) {
    Write_file(run.home() + "/ed.sh", "printf 'Typed by the user\\n' >> \"$1\"\n");
    Config.EditorCommand = "sh ed.sh";
    Config.ReaderSig = "--";
    Config.TaglineFile = "";
    Config.MarginInReplies = 0;
    Config.CutSpacesFromReplies = 1;
    Program.CurrentSigFile = "";
    BbsRecord.BbsReplyHeaderLine = "Quoting you:";
    Reply_clock = Fixed_clock;
    ReplyCount = 0;
    ReplyIndex.clear();
    Seed_random(1802, 9373);  // as the program does at start-up, for Random_tagline
  }
  ~ComposeRun() { Reply_clock = [] { return std::time(nullptr); }; }
  std::string work(const std::string& name) const { return run.home() + "/REPWORK/" + name; }
  int work_files() const {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(run.home() + "/REPWORK")) count += entry.is_regular_file();
    return count;
  }
};

// The CP437 bytes of `count` cells from (column, row).
std::string Cells(const VideoMemory& s, int column, int row, int count) {
  std::string text;
  for (int c = column; c < column + count; ++c) text += Cp437_byte(s.at(c, row).Char);
  return text;
}

// The 130 bytes the .hdr of reply n must hold.
std::string Expected_header(char status, int conference, const std::string& to, const std::string& subject,
                            const std::string& reference, const std::string& body, uint16_t n) {
  auto pad = [](std::string s, std::size_t w) {
    s.resize(w, ' ');
    return s;
  };
  // Every line end of the body is one byte in the packet.
  std::size_t size = 0, lines = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\n') {
      ++lines;
    } else if (!(body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n')) {
      ++size;
    }
  }
  std::string h;
  h += status;
  h += pad(std::to_string(conference), 7) + "03-07-99" + "14:05";
  h += pad(to, 25) + pad("JANE DOE", 25) + pad(subject, 25) + std::string(12, ' ') + pad(reference, 8);
  h += pad(std::to_string((size + lines) / 128 + 2), 6);
  h += '\xE1';
  h += static_cast<char>(conference & 0xFF);
  h += static_cast<char>(conference >> 8);
  h += std::string(3, '\0');
  h += static_cast<char>(n & 0xFF);
  h += static_cast<char>(n >> 8);
  return h;
}

TEST(Compose, ReplyQuotesWithInitialsAndStoresTheHeader) {
  struct Case {
    uint8_t margin;
    const char* prefix;
  } cases[] = {{0, "JS> "}, {1, " JS> "}};
  for (const Case& c : cases) {
    ComposeRun r(Two_conferences());
    Config.MarginInReplies = c.margin;
    BbsRecord.BbsMessagesWritten = 7;
    r.run.keys().type("r<Enter>");
    r.run.start();
    std::string p = c.prefix;
    std::string body = "Quoting you:\r\n" + p + "Hello there\r\n" + p + "Second line\r\n" + Typed + "\r\n--\r\n";
    EXPECT_EQ(Read_file(r.work("0.txt")), body) << c.prefix;
    EXPECT_EQ(Read_file(r.work("0.hdr")), Expected_header(' ', 0, "JOHN SMITH", "Modems", "42", body, 0));
    EXPECT_EQ(Read_file(r.work("TESTBBS.id")), "");
    EXPECT_EQ(ReplyCount, 1);
    EXPECT_EQ(int32_t{BbsRecord.BbsMessagesWritten}, 8);  // a packed field: copied
    EXPECT_TRUE(MessageFlags[0] & FlagReplied);
  }
}

TEST(Compose, EmailAreaQuotesPlainlyWithoutHeaderTaglineOrSignature) {
  ComposeRun r(Two_conferences());
  BbsRecord.BbsEmailArea = 5;
  Write_file(r.run.home() + "/tags.txt", "A tagline\n");
  Config.TaglineFile = "tags.txt";
  Config.SelectTagline = 0;
  r.run.keys().type("+r<Enter>");
  r.run.start();
  std::string body = std::string("> Mail line\r\n") + Typed;
  EXPECT_EQ(Read_file(r.work("0.txt")), body);
  // A private message gets a private reply.
  EXPECT_EQ(Read_file(r.work("0.hdr")), Expected_header('+', 5, "JOHN SMITH", "Private", "43", body, 0));
}

TEST(Compose, EmailAreaWithASignatureFile) {
  ComposeRun r(Two_conferences());
  BbsRecord.BbsEmailArea = 5;
  Write_file(r.run.home() + "/my.sig", "Jane\r\n");
  Program.CurrentSigFile = "my.sig";
  r.run.keys().type("+r<Enter>");
  r.run.start();
  EXPECT_EQ(Read_file(r.work("0.txt")), std::string("> Mail line\r\n") + Typed + "\r\nJane\r\n");
}

TEST(Compose, TaglineAndSignatureFileOutsideTheEmailArea) {
  ComposeRun r(Two_conferences());
  Write_file(r.run.home() + "/tags.txt", "; comment\nA tagline\n");
  Write_file(r.run.home() + "/my.sig", "Jane\n");
  Config.TaglineFile = "tags.txt";
  Config.SelectTagline = 0;
  Program.CurrentSigFile = "my.sig";
  BbsRecord.BbsReplyHeaderLine = "";
  r.run.keys().type("e<Enter>");
  r.run.start();
  EXPECT_EQ(Read_file(r.work("0.txt")), std::string(Typed) + "\r\nJane\r\n\r\n... A tagline\r\n--\r\n");
}

TEST(Compose, TaglineNamingAnotherTaglineFileTakesOneFromIt) {
  ComposeRun r(Two_conferences());
  Write_file(r.run.home() + "/tags.txt", "x @TAG_other.txt@ y\n");
  Write_file(r.run.home() + "/other.txt", "inner\n");
  Config.TaglineFile = "tags.txt";
  Config.SelectTagline = 0;
  r.run.keys().type("e<Enter>");
  r.run.start();
  EXPECT_EQ(Read_file(r.work("0.txt")), std::string(Typed) + "\r\n... x inner y\r\n--\r\n");
}

// The editor gets the quote in the user's charset, and what the user typed
// there reaches the reply packet as CP437.
TEST(Compose, EditorWorksInTheLocaleCharsetAndThePacketGetsCp437) {
  const struct {
    const char* locale;
    std::string given;  // the quoted line as the editor reads it
    const char* typed;  // printf's octal escapes of what the user types
    std::string stored;
  } cases[] = {
      // "Äöå" from a UTF-8 terminal.
      {"C.UTF-8", "JS> suscripci\xC3\xB3n\r\n", "\\303\\204\\303\\266\\303\\245", "\x8E\x94\x86"},
      {"C", "JS> suscripci\xA2n\r\n", "abc", "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    EnvSetting locale("LC_ALL", c.locale);
    PacketBuilder p;
    p.user("JANE DOE").conference(0, "Main");
    p.message({.From = "JOHN SMITH", .To = "JANE DOE", .Subject = "Hola", .Text = "suscripci\xA2n"});
    ComposeRun r(p);
    BbsRecord.BbsReplyHeaderLine = "";
    Config.ReaderSig = "";
    Config.UploadDir = r.run.home() + "/upload";
    std::filesystem::create_directories(Config.UploadDir.str());
    PacketArchiveType = 1;
    Write_file(r.run.home() + "/ed.sh", "cp \"$1\" given.txt\nprintf '" + std::string(c.typed) + "\\n' >> \"$1\"\n");
    r.run.keys().type("r<Enter><Tab>rep<Enter>");
    r.run.start();

    EXPECT_EQ(Read_file(r.run.home() + "/given.txt"), c.given);
    std::string rep = Config.UploadDir.str() + "/TESTBBS.rep", msg = r.run.home() + "/out.msg";
    ASSERT_EQ(std::system(("unzip -p '" + rep + "' TESTBBS.msg > '" + msg + "'").c_str()), 0);
    std::string text = Read_file(msg).substr(256);
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), "JS> suscripci\xA2n\xE3" + c.stored + "\xE3\xE3");
  }
}

// Paste, signature and tagline files: UTF-8 ones become CP437, a character
// CP437 lacks a "?"; a file that is not UTF-8 is CP437 already.
TEST(Compose, PasteSignatureAndTaglineFilesInEitherCharset) {
  ComposeRun r(Two_conferences());
  Write_file(r.run.home() + "/paste.txt", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93\n");  // Grüße ✓
  Write_file(r.run.home() + "/my.sig", "J\x84ne\n");                                  // Jäne in CP437
  Write_file(r.run.home() + "/tags.txt", "Tagline: \xC3\xB6\n");                       // ö
  Config.TaglineFile = "tags.txt";
  Config.SelectTagline = 0;
  Program.CurrentSigFile = "my.sig";
  BbsRecord.BbsReplyHeaderLine = "";
  r.run.keys().type("e<Down><Down><Down><Down><Enter>paste.txt<Enter><Home><Enter>");
  r.run.start();
  EXPECT_EQ(Read_file(r.work("0.txt")),
            "Gr\x81\xE1" "e ?\r\n" + std::string(Typed) + "\r\nJ\x84ne\r\n\r\n... Tagline: \x94\r\n--\r\n");
}

TEST(Compose, NewMessageGoesToAllWithoutReference) {
  ComposeRun r(Two_conferences());
  r.run.keys().type("e<Enter>");
  r.run.start();
  std::string body = std::string(Typed) + "\r\n--\r\n";
  EXPECT_EQ(Read_file(r.work("0.txt")), body);
  EXPECT_EQ(Read_file(r.work("0.hdr")), Expected_header(' ', 0, "ALL", "Modems", "", body, 0));
  EXPECT_FALSE(MessageFlags[0] & FlagReplied);
}

TEST(Compose, ChangedConferenceLeavesTheReferenceBlank) {
  ComposeRun r(Two_conferences());
  // Item 1, the conference list: the next conference down is 5.
  r.run.keys().type("r<Down><Enter><Down><Enter><Up><Enter>");
  r.run.keys().call([] { EXPECT_EQ(Reader.MessageView.Number.str(), "42"); });
  r.run.keys().type("q");
  r.run.start();
  std::string body = Read_file(r.work("0.txt"));
  EXPECT_EQ(body.substr(0, 18), "Quoting you:\r\nJS> ");
  EXPECT_EQ(Read_file(r.work("0.hdr")), Expected_header(' ', 5, "JOHN SMITH", "Modems", "", body, 0));
  EXPECT_TRUE(MessageFlags[0] & FlagReplied);
}

TEST(Compose, DialogShowsTheFieldsAndEscStoresNothing) {
  ComposeRun r(Two_conferences());
  BbsRecord.BbsMessagesWritten = 3;
  r.run.keys().type("r");
  r.run.keys().snap("dialog");
  r.run.keys().type("<Down><Down><Del><Esc>");
  r.run.start();
  const VideoMemory& s = r.run.snapshot("dialog");
  const int top = DialogTop;
  EXPECT_EQ(Cells(s, 7, top + 4, 25), "Reply to current message ");
  EXPECT_EQ(Cells(s, 7, top + 6, 21), "Conference     [  0 ]");
  EXPECT_EQ(Cells(s, 7, top + 7, 44), "Subject        [ Modems                    ]");
  EXPECT_EQ(Cells(s, 7, top + 8, 44), "Receiver       [ JOHN SMITH                ]");
  EXPECT_EQ(Cells(s, 7, top + 9, 59), "File to paste  [" + std::string(42, ' ') + "]");
  EXPECT_EQ(Cells(s, 7, top + 10, 7), "Public ");
  EXPECT_EQ(s.at(7, top + 4).Attr, Config.WindowHighlight + 16 * Config.WindowBg);
  EXPECT_EQ(s.at(7, top + 6).Attr, Config.WindowFg + 16 * Config.WindowBg);
  EXPECT_EQ(r.work_files(), 0);
  EXPECT_EQ(ReplyCount, 0);
  EXPECT_EQ(int32_t{BbsRecord.BbsMessagesWritten}, 3);  // a packed field: copied
  EXPECT_FALSE(MessageFlags[0] & FlagReplied);
}

// F1 in the dialog, and in its fields, opens the dialog's own help topic and
// gives the dialog back; while the dialog is open the status row shows its
// keys, and after it the reader's status text again.
TEST(Compose, DialogHasItsOwnHelpTopicAndShowsItsKeys) {
  ComposeRun r(Two_conferences());
  r.run.keys().snap("reader");
  r.run.keys().type("r");
  r.run.keys().snap("dialog");
  r.run.keys().type("<F1>");
  r.run.keys().snap("help");
  r.run.keys().type("<Esc>");
  r.run.keys().snap("back");
  r.run.keys().type("<Down><Down><Enter><F1>");  // in the subject field
  r.run.keys().snap("field help");
  r.run.keys().type("<Esc><Esc><Esc>");
  r.run.keys().snap("closed");
  r.run.start();
  const VideoMemory& dialog = r.run.snapshot("dialog");
  EXPECT_EQ(Screen_row(dialog, 25), "  [enter] - select  *  [del] - clear field  *  [f1] - help  *  [esc] - cancel");
  EXPECT_EQ(dialog.at(1, 25).Attr, Config.InfoFg + 16 * Config.InfoBg);
  for (const char* snap : {"help", "field help"}) {
    const std::string help = Screen_text(r.run.snapshot(snap));
    EXPECT_NE(help.find("WRITING A REPLY"), std::string::npos) << snap << "\n" << help;
    EXPECT_NE(help.find("File to paste      a text file whose lines are put into the text"), std::string::npos)
        << snap << "\n" << help;
  }
  EXPECT_EQ(Screen_text(r.run.snapshot("back")), Screen_text(dialog));
  EXPECT_EQ(Screen_row(r.run.snapshot("closed"), 25), Screen_row(r.run.snapshot("reader"), 25));
  EXPECT_EQ(Program.HelpContext, 0);
  EXPECT_EQ(r.work_files(), 0);
}

TEST(Compose, FullStoreRefusesBeforeAnyDialog) {
  ComposeRun r(Two_conferences());
  for (int n = 0; n < MaxReplies; ++n) {
    Write_file(Reply_text_path(n), "x\r\n");
    Write_file(Reply_header_path(n), std::string(130, ' '));
  }
  Load_replyindex();
  BbsRecord.BbsMessagesWritten = 100;
  r.run.keys().type("r");
  r.run.keys().snap("refused");
  r.run.start();
  const VideoMemory& s = r.run.snapshot("refused");
  EXPECT_EQ(Screen_row(s, 25), "Maximum amount of replies reached - create a reply pack!");
  EXPECT_EQ(Screen_text(s).find("Reply to current message"), std::string::npos);
  EXPECT_EQ(ReplyCount, 100);
  EXPECT_EQ(int32_t{BbsRecord.BbsMessagesWritten}, 100);  // a packed field: copied
}

// An editor that removes the file leaves no reply at all, and says so.
TEST(Compose, AnEditorThatDeletesTheTextStoresNothing) {
  ComposeRun r(Two_conferences());
  Config.EditorCommand = "rm";
  BbsRecord.BbsMessagesWritten = 7;
  r.run.keys().type("r<Enter>");
  r.run.keys().snap("after");
  r.run.start();
  EXPECT_EQ(Screen_row(r.run.snapshot("after"), 25), "Critical error: Failed to open file.");
  EXPECT_FALSE(std::filesystem::exists(r.work("0.txt")));
  EXPECT_FALSE(std::filesystem::exists(r.work("0.hdr")));
  EXPECT_EQ(ReplyCount, 0);
  EXPECT_TRUE(ReplyIndex.empty());
  // No message was written, so none is counted.
  EXPECT_EQ(int32_t{BbsRecord.BbsMessagesWritten}, 7);  // a packed field: copied
}

// The editor may delete the text, or replace it: write a new file and rename
// it over the old one, as vim does with backupcopy=no. A text that is there
// afterwards is the reply; with none, nothing is stored, the user is told,
// and no marker is left to name replies that are not there.
TEST(Compose, AnEditorThatDeletesOrReplacesTheText) {
  const struct {
    const char* name;
    const char* editor;
    bool stored;
  } cases[] = {
      {"deletes it", "rm \"$1\"\n", false},
      {"renames a new file over it", "{ cat \"$1\"; printf 'Typed by the user\\n'; } > new.txt && mv new.txt \"$1\"\n",
       true},
      {"deletes it and writes it anew",
       "cp \"$1\" old.txt && rm \"$1\" && { cat old.txt; printf 'Typed by the user\\n'; } > \"$1\"\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ComposeRun r(Two_conferences());
    Write_file(r.run.home() + "/ed.sh", c.editor);
    BbsRecord.BbsMessagesWritten = 7;
    r.run.keys().type("r<Enter>");
    r.run.keys().snap("after");
    r.run.start();
    if (c.stored) {
      std::string body = "Quoting you:\r\nJS> Hello there\r\nJS> Second line\r\n" + std::string(Typed) + "\r\n--\r\n";
      EXPECT_EQ(Read_file(r.work("0.txt")), body);
      EXPECT_EQ(Read_file(r.work("0.hdr")), Expected_header(' ', 0, "JOHN SMITH", "Modems", "42", body, 0));
      EXPECT_TRUE(std::filesystem::exists(r.work("TESTBBS.id")));
      EXPECT_EQ(ReplyCount, 1);
      EXPECT_EQ(int32_t{BbsRecord.BbsMessagesWritten}, 8);  // a packed field: copied
      EXPECT_TRUE(MessageFlags[0] & FlagReplied);
    } else {
      EXPECT_EQ(Screen_row(r.run.snapshot("after"), 25), "Critical error: Failed to open file.");
      EXPECT_EQ(r.work_files(), 0);
      EXPECT_EQ(ReplyCount, 0);
      EXPECT_EQ(int32_t{BbsRecord.BbsMessagesWritten}, 7);  // a packed field: copied
      EXPECT_FALSE(MessageFlags[0] & FlagReplied);
    }
  }
}

// An editor that gives the text back as it got it (":q!" in vim) leaves a
// reply of quotes alone: the user is asked, and Enter or y drops it, n keeps
// it. A dropped reply leaves the message unmarked, the count of messages
// written as it was, and the replies stored before it as they were.
TEST(Compose, AnUnchangedTextAsksWhetherToDropTheReply) {
  const struct {
    const char* name;
    const char* editor;
    bool stored_before;  // reply 0 is in the store already
    const char* key;
    bool dropped;
  } cases[] = {
      {"quit without writing, Enter", "true\n", false, "<Enter>", true},
      {"the same bytes written back, y", "cp \"$1\" same.txt && cat same.txt > \"$1\"\n", false, "y", true},
      {"quit without writing, n", "true\n", false, "n", false},
      {"beside a stored reply, Enter", "true\n", true, "<Enter>", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ComposeRun r(Two_conferences());
    Write_file(r.run.home() + "/ed.sh", c.editor);
    BbsRecord.BbsMessagesWritten = 7;
    const std::string earlier = Expected_header(' ', 0, "SOMEONE", "Earlier", "", "Earlier\r\n", 0);
    if (c.stored_before) {
      Write_file(r.work("0.txt"), "Earlier\r\n");
      Write_file(r.work("0.hdr"), earlier);
      Write_file(r.work("TESTBBS.id"), "");
      Load_replyindex();
    }
    const int n = c.stored_before ? 1 : 0;
    r.run.keys().type("r<Enter>");
    r.run.keys().snap("question");
    r.run.keys().type(c.key);
    r.run.keys().snap("after");
    r.run.start();
    const VideoMemory& q = r.run.snapshot("question");
    EXPECT_EQ(Cells(q, 24, DialogTop + 7, 33), "Reply not changed. Drop it? (Y/n)");
    EXPECT_EQ(Screen_text(r.run.snapshot("after")).find("Drop it?"), std::string::npos);
    const std::string txt = r.work(std::to_string(n) + ".txt");
    if (c.dropped) {
      EXPECT_FALSE(std::filesystem::exists(txt));
      EXPECT_FALSE(std::filesystem::exists(r.work(std::to_string(n) + ".hdr")));
      EXPECT_EQ(r.work_files(), c.stored_before ? 3 : 0);
      EXPECT_EQ(ReplyCount, c.stored_before ? 1 : 0);
      EXPECT_EQ(int32_t{BbsRecord.BbsMessagesWritten}, 7);  // a packed field: copied
      EXPECT_FALSE(MessageFlags[0] & FlagReplied);
    } else {
      std::string body = "Quoting you:\r\nJS> Hello there\r\nJS> Second line\r\n\r\n--\r\n";
      EXPECT_EQ(Read_file(txt), body);
      EXPECT_EQ(Read_file(r.work("0.hdr")), Expected_header(' ', 0, "JOHN SMITH", "Modems", "42", body, 0));
      EXPECT_EQ(ReplyCount, 1);
      EXPECT_EQ(int32_t{BbsRecord.BbsMessagesWritten}, 8);  // a packed field: copied
      EXPECT_TRUE(MessageFlags[0] & FlagReplied);
    }
    if (c.stored_before) {
      EXPECT_EQ(Read_file(r.work("0.txt")), "Earlier\r\n");
      EXPECT_EQ(Read_file(r.work("0.hdr")), earlier);
      EXPECT_TRUE(std::filesystem::exists(r.work("TESTBBS.id")));
    }
  }
}

// Editing a stored reply from the reply list asks nothing when the editor
// changes nothing: the reply stays as it was.
TEST(Compose, AnUnchangedEditOfAStoredReplyKeepsIt) {
  ComposeRun r(Two_conferences());
  r.run.keys().type("r<Enter>");
  r.run.keys().call([&] { Write_file(r.run.home() + "/ed.sh", "true\n"); });
  r.run.keys().type("oe");
  r.run.keys().snap("edited");
  r.run.keys().type("<Esc>");
  r.run.start();
  EXPECT_EQ(Screen_text(r.run.snapshot("edited")).find("Drop it?"), std::string::npos);
  std::string body = "Quoting you:\r\nJS> Hello there\r\nJS> Second line\r\n" + std::string(Typed) + "\r\n--\r\n";
  EXPECT_EQ(Read_file(r.work("0.txt")), body);
  EXPECT_EQ(Read_file(r.work("0.hdr")), Expected_header(' ', 0, "JOHN SMITH", "Modems", "42", body, 0));
  EXPECT_EQ(ReplyCount, 1);
}

// While the editor runs the reply is already whole in the store: a text with
// its header, under a number no other text has.
TEST(Compose, TheReplyIsStoredBeforeTheEditorStarts) {
  ComposeRun r(Two_conferences());
  Write_file(r.work("0.txt"), "a text whose header is missing\r\n");
  Write_file(r.run.home() + "/ed.sh", "cp \"$1\" \"${1%.txt}.hdr\" .\n");
  r.run.keys().type("r<Enter>");
  r.run.start();
  EXPECT_EQ(Read_file(r.work("0.txt")), "a text whose header is missing\r\n");
  std::string body = "Quoting you:\r\nJS> Hello there\r\nJS> Second line\r\n";
  EXPECT_EQ(Read_file(r.run.home() + "/1.txt"), body);
  EXPECT_EQ(Read_file(r.run.home() + "/1.hdr"), Expected_header(' ', 0, "JOHN SMITH", "Modems", "42", body, 1));
}

TEST(Compose, FiveHundredthMessageIsCongratulated) {
  ComposeRun r(Two_conferences());
  BbsRecord.BbsMessagesWritten = 499;
  r.run.keys().type("e<Enter>");
  r.run.keys().snap("congratulations");
  r.run.start();
  const VideoMemory& s = r.run.snapshot("congratulations");
  EXPECT_NE(Screen_row(s, DialogTop + 4).find("Congratulations! You have written 500 messages!"), std::string::npos);
  EXPECT_EQ(s.at(10, DialogTop + 2).Attr, 7 + 16 * 4);
}

// At a count of 500 already, a dialog left with Esc writes nothing and
// earns no second window.
TEST(Compose, NoCongratulationsForAMessageNotWritten) {
  ComposeRun r(Two_conferences());
  BbsRecord.BbsMessagesWritten = 500;
  r.run.keys().type("e<Esc>");
  r.run.keys().snap("after");
  r.run.start();
  const VideoMemory& s = r.run.snapshot("after");
  EXPECT_EQ(Screen_text(s).find("Congratulations!"), std::string::npos) << Screen_text(s);
  const int written = BbsRecord.BbsMessagesWritten;  // packed: no reference to it
  EXPECT_EQ(written, 500);
}

}  // namespace

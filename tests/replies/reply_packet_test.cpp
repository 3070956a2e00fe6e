// The reply packet: the QWK text blocks of a reply, and "rep" end to end in
// the reader with the real zip, the message file read back block by block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/dos_files.h"
#include "host/process.h"
#include "qwk/archivers.h"
#include "qwk/qwk_header.h"
#include "records/bbs_record.h"
#include "replies/reply_packet.h"
#include "replies/reply_store.h"
#include "state/config_record.h"
#include "support/child_run.h"
#include "support/headless_run.h"
#include "support/reader_run.h"
#include "support/temp_dir.h"
#include "ui/file_utils.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

std::string Blanks_of(std::size_t n) { return std::string(n, ' '); }

TEST(QwkTextBlocks, LinesEndInE3AndBlanksFillTheLastBlock) {
  TempDir dir;
  std::string long_line(300, 'L');
  struct Case {
    const char* name;
    std::string text, blocks;
  } cases[] = {
      {"two letters", "Hi\r\n", "Hi\xE3" + Blanks_of(125)},
      {"exactly one block", std::string(127, 'x') + "\r\n", std::string(127, 'x') + "\xE3" + Blanks_of(128)},
      {"editor's LF ends", "a\nb\n", "a\xE3" "b\xE3" + Blanks_of(124)},
      {"unended last line", "a\r\nlast", "a\xE3last\xE3" + Blanks_of(121)},
      {"line over 255", long_line + "\r\n", long_line + "\xE3" + Blanks_of(83)},
      {"empty", "", Blanks_of(128)},
      // None of them may cut the text or end a line where the user wrote none.
      {"Ctrl-Z left out", "a\r\n\x1Ajunk", "a\xE3junk\xE3" + Blanks_of(121)},
      {"a lone CR left out", "a\rb\r\r\n", "ab\xE3" + Blanks_of(125)},
      {"NUL left out", std::string("x\0y\r\nz\x1A", 8), "xy\xE3z\xE3" + Blanks_of(123)},
      // A first line beginning with "@" would be taken for a kludge line.
      {"@ line shielded", "@bob: thanks\r\n@later\r\n", " @bob: thanks\xE3@later\xE3" + Blanks_of(107)},
      {"@ line after blank lines", "\r\n\r\n@all\r\n", "\xE3\xE3 @all\xE3" + Blanks_of(120)},
      {"@ inside a line kept", "mail me @ home\r\n", "mail me @ home\xE3" + Blanks_of(113)},
  };
  for (const Case& c : cases) {
    std::string blocks = Qwk_text_blocks(c.text);
    EXPECT_EQ(blocks, c.blocks) << c.name;
    // The count the store keeps in the header names the same blocks.
    Write_file(dir.file("r.txt"), c.text);
    EXPECT_EQ(static_cast<int64_t>(blocks.size() / 128 + 1), Qwk_text_size(dir.file("r.txt")) / 128 + 2) << c.name;
  }
}

// A header block as composing leaves it, with a stale block count.
std::string Stored_header(const std::string& subject) {
  std::string h = " 0      03-07-9914:05" + Pad_text("ALL", 25) + Pad_text("JANE DOE", 25) + Pad_text(subject, 25) +
                  Blanks_of(12) + Blanks_of(8) + "99    ";
  h += '\xE1';
  h += std::string(5, '\0');
  return h;
}

struct Reply {
  int n;
  std::string text;
  std::string blocks;  // what the packet must hold after the header
};

struct PacketRun {
  PacketBuilder packet;
  ReaderRun run;
  std::vector<Reply> replies;
  PacketRun() : packet(Make()), run(packet) {
    Config.UploadDir = run.home() + "/upload";
    std::filesystem::create_directories(Config.UploadDir.str());
    PacketArchiveType = 1;
    std::string long_line(300, 'L');
    replies = {
        {0, "Hi\r\n", "Hi\xE3" + Blanks_of(125)},
        {2, std::string(127, 'x') + "\r\n", std::string(127, 'x') + "\xE3" + Blanks_of(128)},
        {3, "one\ntwo\n" + long_line + "\nlast", "one\xE3two\xE3" + long_line + "\xE3last\xE3" + Blanks_of(70)},
    };
    for (const Reply& r : replies) {
      Write_file(Reply_text_path(r.n), r.text);
      std::string n(2, '\0');
      n[0] = static_cast<char>(r.n);
      Write_file(Reply_header_path(r.n), Stored_header("Reply " + std::to_string(r.n)) + n);
    }
    Write_file(Config.RepWorkDir.str() + "/TESTBBS.id", "");
    Load_replyindex();
  }
  static PacketBuilder Make() {
    PacketBuilder p;
    p.conference(0, "Main").message({.Text = "Hello"});
    return p;
  }
  std::string rep() const { return Config.UploadDir.str() + "/TESTBBS.rep"; }
  std::vector<std::string> work_files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Config.RepWorkDir.str()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST(ReplyPacket, RepBuildsTheMessageFileAndEmptiesTheStore) {
  PacketRun p;
  p.run.keys().type("<Tab>rep<Enter>");
  p.run.start();

  ASSERT_TRUE(File_is_regular(p.rep()));
  // Every reply has its section in HEADERS.DAT.
  EXPECT_EQ(Command_output("unzip -Z1 " + Shell_quote(p.rep())), "HEADERS.DAT\nTESTBBS.msg\n");
  std::string msg = Command_output("unzip -p " + Shell_quote(p.rep()) + " TESTBBS.msg");
  ASSERT_EQ(msg.size() % 128, 0u);

  // Read independently: block 0, then each header and the blocks it counts.
  EXPECT_EQ(msg.substr(0, 128), "TESTBBS" + Blanks_of(121));
  std::size_t at = 128;
  for (const Reply& r : p.replies) {
    ASSERT_LE(at + 128, msg.size()) << r.n;
    std::string header = msg.substr(at, 128);
    std::string stored = Stored_header("Reply " + std::to_string(r.n));
    EXPECT_EQ(header.substr(0, 116), stored.substr(0, 116)) << r.n;
    EXPECT_EQ(header.substr(122), stored.substr(122)) << r.n;
    std::size_t blocks = std::stoul(header.substr(116, 6));
    EXPECT_EQ(Pad_text(std::to_string(blocks), 6), header.substr(116, 6));
    EXPECT_EQ(blocks, r.blocks.size() / 128 + 1) << r.n;
    EXPECT_EQ(msg.substr(at + 128, (blocks - 1) * 128), r.blocks) << r.n;
    at += blocks * 128;
  }
  EXPECT_EQ(at, msg.size());

  EXPECT_TRUE(p.work_files().empty());
  EXPECT_EQ(ReplyCount, 0);
  EXPECT_EQ(StatusText, "Reply pack created.");
}

// An archive of the files (name, bytes) at path, zipped as a reply packet.
void Zip_files(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files) {
  TempDir scratch;
  std::string names;
  for (const auto& [name, bytes] : files) {
    Write_file(scratch.file(name), bytes);
    names += " " + Shell_quote(scratch.file(name));
  }
  std::filesystem::remove(path);
  ASSERT_EQ(std::system(("zip -jq " + Shell_quote(path) + names).c_str()), 0);
}

// A message of an older packet: its header block and one text block.
std::string Older_message(int i) {
  std::string text = "older " + std::to_string(i) + "\xE3";
  std::string header = Stored_header("Older " + std::to_string(i));
  header.replace(116, 6, "2     ");
  return header + text + Blanks_of(128 - text.size());
}

// The packet's messages as the packet builder wrote them for p's replies.
std::string New_messages(const PacketRun& p) {
  std::string out;
  for (const Reply& r : p.replies) {
    std::string header = Stored_header("Reply " + std::to_string(r.n));
    header.replace(116, 6, Pad_text(std::to_string(r.blocks.size() / 128 + 1), 6));
    out += header + r.blocks;
  }
  return out;
}

std::string Unzipped(const std::string& rep, const std::string& name) {
  return Command_output("unzip -p " + Shell_quote(rep) + " " + name);
}

// A reply packet already in UploadDir is not yet sent: the new one holds
// its messages first, byte for byte with their HEADERS.DAT sections, then
// the new replies; more than the store's 100 in all if need be.
TEST(ReplyPacket, AnOlderPacketsMessagesComeFirstInTheNewOne) {
  const struct {
    const char* name;
    int older;
    const char* key;
  } cases[] = {{"two, Enter", 2, "<Enter>"}, {"two, y", 2, "y"}, {"150, Y", 150, "Y"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PacketRun p;
    std::string older;
    for (int i = 0; i < c.older; ++i) older += Older_message(i);
    // The section of the second message, and one for no message at all.
    const std::string section = "[180]\r\nSubject: Older 1, with a subject longer than twenty-five\r\n";
    Zip_files(p.rep(), {{"TESTBBS.msg", "TESTBBS" + Blanks_of(121) + older},
                        {"HEADERS.DAT", section + "[4000080]\r\nSubject: nobody's\r\n"},
                        {"DOOR.ID", "what the BBS wants"}});
    std::string date = File_date_text(p.rep()), size = File_size_text(p.rep());
    p.run.keys().type("<Tab>rep<Enter>");
    p.run.keys().snap("question");
    p.run.keys().type(c.key);
    p.run.start();

    const VideoMemory& s = p.run.snapshot("question");
    EXPECT_NE(Screen_row(s, DialogTop + 6).find("TESTBBS.REP   " + date + "   " + size + " bytes"), std::string::npos);
    EXPECT_NE(Screen_row(s, DialogTop + 7).find("TESTBBS.REP holds " + std::to_string(c.older) +
                                                " replies not yet sent: add the new ones to it? (Y/n)"),
              std::string::npos)
        << Screen_text(s);
    EXPECT_EQ(Unzipped(p.rep(), "TESTBBS.msg"), "TESTBBS" + Blanks_of(121) + older + New_messages(p));
    // The older section byte for byte, then one for each new reply.
    const std::string headers = Unzipped(p.rep(), "HEADERS.DAT");
    EXPECT_EQ(headers.substr(0, section.size()), section);
    std::size_t sections = 0;
    for (std::size_t at = headers.find("\n["); at != std::string::npos; at = headers.find("\n[", at + 1)) ++sections;
    EXPECT_EQ(sections, p.replies.size());
    EXPECT_EQ(headers.find("[4000080]"), std::string::npos);
    EXPECT_EQ(Unzipped(p.rep(), "DOOR.ID"), "what the BBS wants");
    EXPECT_TRUE(p.work_files().empty());
    EXPECT_EQ(StatusText, "Reply pack created.");
  }
}

// No, Esc, or an older packet that cannot be read: it stays as it is,
// nothing is packed and the replies stay in the store.
TEST(ReplyPacket, AnOlderPacketIsNeverLost) {
  const std::string block0 = "TESTBBS" + Blanks_of(121);
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // zipped; none: the bytes "old packet"
    const char* key;
    const char* shown;  // at DialogTop + 4, or the status row
  } cases[] = {
      {"n", {{"TESTBBS.msg", block0 + Older_message(0)}}, "n", "Aborted."},
      {"N", {{"TESTBBS.msg", block0 + Older_message(0)}}, "N", "Aborted."},
      {"Esc", {{"TESTBBS.msg", block0 + Older_message(0)}}, "<Esc>", "Aborted."},
      {"not an archive", {}, "", "TESTBBS.REP could not be read; nothing is packed."},
      {"no message file", {{"OTHER.msg", block0 + Older_message(0)}}, "", "TESTBBS.REP could not be read; nothing is packed."},
      {"a message cut short", {{"TESTBBS.msg", block0 + Older_message(0).substr(0, 200)}}, "",
       "TESTBBS.REP could not be read; nothing is packed."},
      {"a header without a count", {{"TESTBBS.msg", block0 + Older_message(0) + Blanks_of(256)}}, "",
       "TESTBBS.REP could not be read; nothing is packed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PacketRun p;
    if (c.files.empty())
      Write_file(p.rep(), "old packet");
    else
      Zip_files(p.rep(), c.files);
    const std::string packet = Read_file(p.rep());
    std::vector<std::string> before = p.work_files();
    p.run.keys().type("<Tab>rep<Enter>");
    p.run.keys().snap("shown");
    p.run.keys().type(*c.key ? c.key : "<Enter>");
    p.run.keys().snap("after");
    p.run.start();

    EXPECT_TRUE(Read_file(p.rep()) == packet);
    EXPECT_EQ(p.work_files(), before);
    EXPECT_EQ(ReplyCount, 3);
    if (*c.key) {
      EXPECT_EQ(StatusText, c.shown);
    } else {
      EXPECT_NE(Screen_row(p.run.snapshot("shown"), DialogTop + 4).find(c.shown), std::string::npos)
          << Screen_text(p.run.snapshot("shown"));
      EXPECT_NE(StatusText, "Reply pack created.");
    }
    EXPECT_FALSE(std::filesystem::exists(Config.RepWorkDir.str() + "/.packing"));
  }
}

TEST(ReplyPacket, FailingArchiverLeavesTheRepliesAsTheyWere) {
  PacketRun p;
  Config.ArchiverCommands[1] = "false";
  std::vector<std::string> before = p.work_files();
  std::vector<std::string> bytes;
  for (const std::string& name : before) bytes.push_back(Read_file(Config.RepWorkDir.str() + "/" + name));
  p.run.keys().type("<Tab>rep<Enter>");
  p.run.keys().snap("box");
  p.run.keys().type("<Enter>");
  p.run.start();

  EXPECT_NE(Screen_text(p.run.snapshot("box")).find("Failed to create reply pack! Restoring replies"),
            std::string::npos);
  EXPECT_FALSE(File_is_regular(p.rep()));
  // The same replies under their own numbers, byte for byte but for the
  // block counts brought up to date.
  EXPECT_EQ(p.work_files(), before);
  for (std::size_t i = 0; i < before.size(); ++i) {
    std::string now = Read_file(Config.RepWorkDir.str() + "/" + before[i]);
    if (before[i].ends_with(".hdr")) {
      now.replace(116, 6, 6, ' ');
      bytes[i].replace(116, 6, 6, ' ');
    }
    EXPECT_EQ(now, bytes[i]) << before[i];
  }
  EXPECT_EQ(ReplyCount, 3);
}

TEST(ReplyPacket, NoRepliesNoPacket) {
  PacketRun p;
  for (const Reply& r : p.replies) Delete_reply(r.n);
  p.run.keys().type("<Tab>rep<Enter>");
  p.run.keys().snap("box");
  p.run.keys().type("<Enter>");
  p.run.start();
  EXPECT_NE(Screen_text(p.run.snapshot("box")).find("No replies written, can't create reply packet."),
            std::string::npos);
  EXPECT_FALSE(File_is_regular(p.rep()));
}

}  // namespace

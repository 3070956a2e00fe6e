// The reply packet: the QWK text blocks of a reply, and "rep" end to end in
// the reader with the real zip, the message file read back block by block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

// The CP437 bytes of `count` cells from (column, row).
std::string Cells(const VideoMemory& s, int column, int row, int count) {
  std::string text;
  for (int c = column; c < column + count; ++c) text += static_cast<char>(s.at(c, row).Char);
  return text;
}

TEST(ReplyPacket, RepBuildsTheMessageFileAndEmptiesTheStore) {
  PacketRun p;
  p.run.keys().type("<Tab>rep<Enter>");
  p.run.start();

  ASSERT_TRUE(File_is_regular(p.rep()));
  EXPECT_EQ(Command_output("unzip -Z1 " + Shell_quote(p.rep())), "TESTBBS.msg\n");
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

TEST(ReplyPacket, OverwriteQuestionGuardsAnOlderPacket) {
  struct Case {
    const char* key;
    bool replaced;
  } cases[] = {{"n", false}, {"<Esc>", false}, {"Y", true}};
  for (const Case& c : cases) {
    PacketRun p;
    Write_file(p.rep(), "old packet");
    std::string date = File_date_text(p.rep());
    std::vector<std::string> before = p.work_files();
    p.run.keys().type("<Tab>rep<Enter>");
    p.run.keys().snap("question");
    p.run.keys().type(c.key);
    p.run.start();

    const VideoMemory& s = p.run.snapshot("question");
    std::string info = "TESTBBS.REP   " + date + "   10 bytes";
    EXPECT_EQ(Cells(s, 21, DialogTop + 6, static_cast<int>(info.size())), info);
    EXPECT_NE(Screen_row(s, DialogTop + 7).find("Overwrite existing reply packet? (y/N)"), std::string::npos);
    if (c.replaced) {
      EXPECT_NE(Read_file(p.rep()), "old packet");
      EXPECT_EQ(ReplyCount, 0);
    } else {
      EXPECT_EQ(Read_file(p.rep()), "old packet") << c.key;
      EXPECT_EQ(p.work_files(), before) << c.key;
      EXPECT_EQ(Read_file(Reply_text_path(0)), "Hi\r\n");
      EXPECT_EQ(ReplyCount, 3);
      EXPECT_EQ(StatusText, "Aborted.");
    }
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

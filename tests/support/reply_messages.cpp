/*
 * Compares a packed reply archive with the reply files it came from. Expect_same_replies unpacks
 * the message file, Messages_of cuts it into headers and text blocks, Expected_messages builds the
 * same pairs from the directory, and the two lists are matched by position.
 */
#include "support/reply_messages.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "replies/reply_packet.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"
#include "ui/text_utils.h"

namespace fs = std::filesystem;

std::vector<PacketMessage> Messages_of(const std::string& msg) {
  std::vector<PacketMessage> out;
  for (std::size_t at = 128; at + 128 <= msg.size();) {
    std::string header = msg.substr(at, 128);
    std::size_t blocks = std::stoul(header.substr(116, 6));
    // The count includes the header block, so a zero would leave the offset where it is and loop
    // forever.
    if (blocks == 0) break;
    out.push_back({header, msg.substr(at + 128, (blocks - 1) * 128)});
    at += blocks * 128;
  }
  return out;
}

std::vector<PacketMessage> Expected_messages(const std::string& dir) {
  std::vector<PacketMessage> out;
  for (int n = 0; n < 100; ++n) {
    std::string txt = dir + "/" + std::to_string(n) + ".txt";
    std::string hdr = dir + "/" + std::to_string(n) + ".hdr";
    if (!fs::exists(txt)) continue;
    PacketMessage m{"", Qwk_text_blocks(Read_file(txt))};
    if (fs::exists(hdr)) {
      m.Header = Read_file(hdr).substr(0, 128);
      // A text of three blocks, 384 bytes, gives 384 / 128 + 1 = 4, the header counted in.
      m.Header.replace(116, 6, Pad_text(std::to_string(m.Blocks.size() / 128 + 1), 6));
    }
    out.push_back(m);
  }
  return out;
}

void Expect_same_replies(const std::string& rep, const std::string& bbs_id, const std::string& stored) {
  ASSERT_TRUE(fs::exists(rep));
  std::vector<PacketMessage> got = Messages_of(Output_of({"unzip", "-p", rep, bbs_id + ".msg"}));
  std::vector<PacketMessage> want = Expected_messages(stored);
  // An empty directory must not pass as a match.
  ASSERT_FALSE(want.empty());
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].Blocks, want[i].Blocks) << i;
    if (!want[i].Header.empty()) {
      EXPECT_EQ(got[i].Header, want[i].Header) << i;
    }
  }
}

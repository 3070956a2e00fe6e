// messages.dat as the header walks and the search read it: bounded by the
// size it had when it was opened, whatever happens to the file afterwards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "qwk/messages_file.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"

namespace {

// 64 KB of numbered blocks: block b is filled with the letter 'A' + b % 26.
std::string Numbered_blocks() {
  std::string bytes;
  for (int b = 0; b < 512; ++b) bytes += std::string(128, static_cast<char>('A' + b % 26));
  return bytes;
}

}  // namespace

TEST(MessagesFile, ReadsBlocksAndViewsWithinTheFile) {
  TempDir dir;
  const std::string bytes = Numbered_blocks();
  Write_file(dir.file("messages.dat"), bytes);
  MessagesFile file(dir.file("messages.dat"));
  ASSERT_TRUE(file.is_open());
  EXPECT_EQ(file.size(), 65536);
  char block[128];
  ASSERT_TRUE(file.read(300 * 128, block, sizeof block));
  EXPECT_EQ(std::string(block, sizeof block), bytes.substr(300 * 128, 128));
  EXPECT_FALSE(file.read(65536 - 64, block, sizeof block));  // partly past the end
  EXPECT_FALSE(file.failed());
  EXPECT_EQ(file.view(65536 - 64, 1000), bytes.substr(65536 - 64));
  EXPECT_TRUE(file.view(65536, 10).empty());
  EXPECT_TRUE(file.view(-1, 10).empty());
}

TEST(MessagesFile, AFileCutShortAfterTheOpenFailsTheReadsPastItsNewEnd) {
  TempDir dir;
  const std::string bytes = Numbered_blocks();
  Write_file(dir.file("messages.dat"), bytes);
  MessagesMapHold hold;
  MessagesFile file(dir.file("messages.dat"));
  char block[128];
  ASSERT_TRUE(file.read(100 * 128, block, sizeof block));
  ASSERT_EQ(truncate(dir.file("messages.dat").c_str(), 8192), 0);

  EXPECT_FALSE(file.read(400 * 128, block, sizeof block));
  EXPECT_TRUE(file.failed());
  std::string_view text = file.view(300 * 128, 4096);
  ASSERT_EQ(text.size(), 4096u);  // what the open saw
  EXPECT_NE(std::string(text), bytes.substr(300 * 128, 4096));  // its bytes no longer the file's
  EXPECT_FALSE(file.intact(text));
  // What the file still holds reads as before.
  ASSERT_TRUE(file.read(10 * 128, block, sizeof block));
  EXPECT_EQ(std::string(block, sizeof block), bytes.substr(10 * 128, 128));
  EXPECT_TRUE(file.intact(file.view(0, 8192)));
  // Another walk over the same file while the map is held fails alike.
  MessagesFile again(dir.file("messages.dat"));
  EXPECT_EQ(again.size(), 8192);
  EXPECT_FALSE(again.read(400 * 128, block, sizeof block));
}

// The program as installed: into a prefix of its own, run from another
// directory with no home set, it makes its home in the XDG data directory,
// finds the help file installed beside it, and leaves the directory it was
// started in as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/process.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, which Mark_topic then reports as a
// missing topic.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporary stream is closed at the end of the statement, so the text is on disk before the
// next read.
void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The installed help file with its first line of a topic replaced, so the
// test can tell it from the source tree's copy.
void Mark_topic(const fs::path& help, const std::string& topic, const std::string& marker) {
  std::string text = Read(help);
  // The newlines on both sides make the topic match a whole line: "10" is not found inside "110".
  std::size_t at = text.find("\n" + topic + "\n");
  ASSERT_NE(at, std::string::npos) << topic;
  // The 2 stands for the two newlines: "\n10\n" is four characters, so at moves to the start of
  // the line after the topic.
  at += topic.size() + 2;
  // The count stops before the newline, which stays in place and keeps the following lines apart.
  text.replace(at, text.find('\n', at) - at, marker);
  Write(help, text);
}

}  // namespace

TEST(TmuxInstall, InstalledProgramKeepsItsHomeInTheDataDirectoryAndFindsItsHelp) {
  TempDir root;
  const fs::path stage = root.file("stage");
  // DESTDIR puts the /usr tree under the stage directory. The output of cmake is dropped, so the
  // status is the only text to compare.
  std::string install = "DESTDIR=" + Shell_quote(stage.string()) + " cmake --install " + Shell_quote(ZANTREL_BUILD_DIR) +
                        " --prefix /usr >/dev/null 2>&1; echo rc=$?";
  ASSERT_EQ(Output_of({"sh", "-c", install}), "rc=0\n");
  const fs::path binary = stage / "usr/bin/zantrel";
  ASSERT_TRUE(fs::is_regular_file(binary));
  for (const char* file : {"usr/share/zantrel/zt.hlp", "usr/share/man/man1/zantrel.1", "usr/share/doc/zantrel/README.md"})
    EXPECT_TRUE(fs::is_regular_file(stage / file)) << file;
  // Each topic gets a marker of its own, so the help shown later proves both the file and the
  // topic it came from.
  Mark_topic(stage / "usr/share/zantrel/zt.hlp", "10", "INSTALLED PACKET MANAGER HELP");
  Mark_topic(stage / "usr/share/zantrel/zt.hlp", "20", "INSTALLED READER HELP");

  const fs::path user = root.file("user");
  const fs::path started_in = user / "somewhere";
  const fs::path download = user / "download";
  // Both directories exist before the first start; the download question would otherwise be
  // followed by an offer to create the directory.
  fs::create_directories(started_in);
  fs::create_directories(download);
  // Run from started_in as well, so the check at the end that this directory is empty covers this
  // call too.
  EXPECT_EQ(Output_of({"sh", "-c", "cd " + Shell_quote(started_in.string()) + " && " + Shell_quote(binary.string()) + " --version"}),
            "Zantrel 1.16\n");

  PacketBuilder packet;
  packet.bbs("Install BBS", "INSTBBS").conference(0, "Main Board").message({.Subject = "Installed"});
  ASSERT_TRUE(Archive_packet(packet, (download / "INSTBBS.QWK").string()));

  // With both variables unset, only HOME is left to decide where the program keeps its files.
  std::string script = "unset ZANTREL_HOME XDG_DATA_HOME; HOME=" + Shell_quote(user.string()) +
                       " TERM=xterm-256color " + Shell_quote(binary.string()) + "; echo \"rc=$?\"; sleep 30";
  TmuxPane pane(started_in.string(), script);
  ASSERT_EQ(pane.wait_for({"Enter your download directory:"}), 0) << pane.capture();
  // With -l tmux types the path as plain text instead of looking for key names in it; Enter
  // therefore has to go in a call of its own.
  pane.send_keys({"-l", download.string()});
  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"Enter your upload directory:"}), 0) << pane.capture();
  pane.send_keys({"-l", download.string()});
  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"ZIP compressor:"}), 0) << pane.capture();
  // One Enter for each archiver question accepts the command offered.
  for (int archiver = 0; archiver < 8; ++archiver) pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"-- No mail --"}), 0) << pane.capture();
  pane.send_keys({"d"});
  ASSERT_EQ(pane.wait_for({"Handle as a new packet (y/n)?"}), 0) << pane.capture();
  pane.send_keys({"y"});
  ASSERT_EQ(pane.wait_for({"- Select mail packet -"}), 0) << pane.capture();
  pane.send_keys({"F1"});
  ASSERT_EQ(pane.wait_for({"INSTALLED PACKET MANAGER HELP"}), 0) << pane.capture();
  pane.send_keys({"Escape"});
  ASSERT_TRUE(pane.open_packet("Installed")) << pane.capture();
  pane.send_keys({"F1"});
  ASSERT_EQ(pane.wait_for({"INSTALLED READER HELP"}), 0) << pane.capture();
  pane.send_keys({"Escape"});
  pane.send_keys({"M-x"});
  ASSERT_EQ(pane.wait_for({"INSTBBS  000"}), 0) << pane.capture();
  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();

  const fs::path home = user / ".local/share/zantrel";
  EXPECT_EQ(fs::file_size(home / "zantrel.cnf"), 2717u);
  EXPECT_TRUE(fs::is_regular_file(home / "PACKET/INSTBBS.000"));
  // Neither the --version call nor the whole session may leave a file where the program was
  // started.
  EXPECT_TRUE(fs::is_empty(started_in));
}

/*
 * Lays out on disk what a whole-program test starts from: a home directory with saved settings and
 * working directories, and an archive made from a PacketBuilder by an external command.
 */
#include "support/home_setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "config/config_file.h"
#include "host/dos_files.h"
#include "host/process.h"
#include "state/config_record.h"
#include "support/temp_dir.h"

// The directories made have fixed names, so a test whose adjust points DownloadDir elsewhere has
// to create that directory itself. A failed ASSERT_EQ leaves just this function, not the calling
// test.
void Prepare_home(const std::string& home, const std::function<void()>& adjust) {
  std::string before = Current_directory();
  ASSERT_EQ(::chdir(home.c_str()), 0);
  Set_default_values();
  Config.DownloadDir = home + "/download";
  Config.UploadDir = home + "/upload";
  if (adjust) adjust();
  for (const char* dir : {"PACKET", "PACKET/BOOKMARK", "REPLY", "REPLY/backup", "TEMP", "REPWORK", "download", "upload"})
    std::filesystem::create_directories(home + "/" + dir);
  Save_config();
  ASSERT_EQ(::chdir(before.c_str()), 0);
}

bool Archive_packet(const PacketBuilder& packet, const std::string& archive, const std::string& archiver) {
  TempDir work;
  packet.write(work.path());
  // The command changes into the work directory first, so a relative archive path would be looked
  // up there.
  std::string command = archiver == "arj" ? "cd " + Shell_quote(work.path()) + " && arj a -y " + Shell_quote(archive) + " '*' >/dev/null"
                                          : "cd " + Shell_quote(work.path()) + " && zip -jq " + Shell_quote(archive) + " ./*";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(archive);
}

PacketBuilder Question_packet() {
  PacketBuilder packet;
  packet.bbs("Tmux Test BBS", "TMUXBBS").user("JOHN SMITH");
  packet.conference(0, "Main Board");
  packet.message({.From = "SYSOP", .To = "JOHN SMITH", .Subject = "Question", .Text = "How are you?"});
  return packet;
}

// A kill of the program at any moment of a call: the reply packet is in the
// upload directory or kept in its sent/ directory, whole, and every file
// under a packet's name in the download directory or the packet store is
// the whole packet.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "host/dos_files.h"
#include "mailrun/connections.h"
#include "support/bbs_server.h"
#include "support/child_run.h"
#include "support/home_setup.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

TEST(CallKill, AKillAtAnyStepLosesNoReplyAndNamesNoHalfPacket) {
  PacketBuilder builder;
  builder.bbs("My Test BBS", "MYBBS").user("SOME USER").conference(0, "Main Board");
  for (int i = 0; i < 20; ++i) builder.message({.Subject = "News " + std::to_string(i), .Text = std::string(300, 'a' + i % 26)});
  TempDir work;
  ASSERT_TRUE(Archive_packet(builder, work.file("MYBBS.QWK")));
  const std::string packet = Read_file(work.file("MYBBS.QWK"));
  const std::string reply = "the reply packet's bytes";

  int step = 1;
  for (;; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    TempDir home;
    Prepare_home(home.path());
    Bbs_server_options bbs;
    bbs.dir = home.file("bbs");
    Put_mail_on_bbs(bbs, packet);
    Write_file(home.file("upload/MYBBS.REP"), reply);
    Bbs_server server(bbs);
    std::string error;
    ASSERT_TRUE(Write_connections(home.file("connections.ini"), {{"MYBBS", server.url(), bbs.user, bbs.password}}, error));

    // c calls, y takes the packet in, a key closes the summary; each key
    // waits for the screen that asks for it.
    auto call = [](HeadlessRun& run) {
      run.keys().type("c");
      run.keys().snap("import");
      run.keys().type("y");
      run.keys().snap("summary");
      run.keys().type("<Enter>");
    };
    const ChildEnd end = Run_in_child_killed_at(home.path(), call, home.file("connections.ini"), step);

    int replies = fs::exists(home.file("upload/MYBBS.REP")) ? 1 : 0;
    if (replies) {
      EXPECT_EQ(Read_file(home.file("upload/MYBBS.REP")), reply);
    }
    if (fs::is_directory(home.file("upload/sent")))
      for (const auto& kept : fs::directory_iterator(home.file("upload/sent"))) {
        ++replies;
        EXPECT_EQ(Read_file(kept.path().string()), reply);
      }
    EXPECT_EQ(replies, 1);
    for (const std::string& dir : {home.file("download"), home.file("PACKET")})
      for (const auto& file : fs::directory_iterator(dir)) {
        std::string name = file.path().filename().string();
        if (!file.is_regular_file() || name[0] == '.' || name.find(".part") != std::string::npos) continue;
        EXPECT_TRUE(Read_file(file.path().string()) == packet) << name << " is not the whole packet";
      }
    if (!end.Killed) {
      // The run that ended by itself made the whole call.
      EXPECT_TRUE(Read_file(home.file("PACKET/MYBBS.000")) == packet);
      EXPECT_FALSE(fs::exists(home.file("upload/MYBBS.REP")));
      break;
    }
    ASSERT_LT(step, 400);
  }
  EXPECT_GT(step, 8);
}

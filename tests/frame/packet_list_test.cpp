// The packet manager's list: rows as they are drawn, and the sort orders.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/config_file.h"
#include "frame/packet_list.h"
#include "host/dos_files.h"
#include "host/headless_backend.h"
#include "records/packet_info.h"
#include "state/config_record.h"
#include "support/headless_run.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"

namespace {

PacketListEntry Entry(const std::string& name, int32_t size, uint16_t messages, uint16_t read) {
  PacketListEntry e{};
  e.FileName = name;
  std::string base = Packet_base(name);
  e.ShownName = base + std::string(9 - base.size(), ' ') + name.substr(name.find('.') + 1);
  e.Size = size;
  e.BbsName = "Test BBS";
  e.Date = "21.3.1999";
  e.FromCount = 2;
  e.ToCount = 3;
  e.MessageCount = messages;
  e.ReadCount = read;
  return e;
}

}  // namespace

TEST(PacketList, RowsAndTheReadPercentage) {
  struct Case {
    uint16_t messages, read;
    const char* percent;
  };
  for (Case c : {Case{40, 1, "  0%"}, Case{40, 30, " 75%"}, Case{40, 40, "100%"}, Case{0, 5, "  0%"},
                 Case{3, 2, " 67%"}, Case{1, 1, "100%"}, Case{1, 0, "  0%"}}) {
    std::string row = Packet_row(Entry("MYBBS.000", 12345, c.messages, c.read));
    EXPECT_EQ(row.size(), 80u);
    EXPECT_EQ(row.substr(0, 60), std::string("   MYBBS    000  12345    21.3.1999   2/3   ") + c.percent + "  Test BBS  ")
        << c.read << "/" << c.messages;
  }
  // Each text is inserted at its column and pushes the rest of the row: a
  // size of ten digits reaches column 27, where the date goes in before its
  // last digit.
  std::string row = Packet_row(Entry("MYBBS.000", 1234567890, 40, 30));
  EXPECT_EQ(row.substr(17, 20), "12345678921.3.19990 ");
}

TEST(PacketList, SortOrders) {
  TempDir home;
  HeadlessBackend backend;
  Set_backend(&backend);
  std::string before = Current_directory();
  ASSERT_EQ(::chdir(home.path().c_str()), 0);
  Set_default_values();
  ::mkdir(Config.PacketDir.str().c_str(), 0777);
  struct File {
    const char* name;
    std::size_t size;
    std::time_t time;
  };
  const File files[] = {{"XYZ.000", 300, 900000000}, {"ABC.000", 100, 920000000}, {"ABC.001", 200, 910000000}};
  for (const File& f : files) {
    std::string path = Config.PacketDir.str() + "/" + f.name;
    Write_file(path, std::string(f.size, 'x'));
    timespec times[2] = {{f.time, 0}, {f.time, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  struct Case {
    int key;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {1, {"ABC.001", "ABC.000", "XYZ.000"}},  // bbs: names ascend, newest number first
      {2, {"ABC.000", "ABC.001", "XYZ.000"}},  // date: newest first
      {3, {"XYZ.000", "ABC.001", "ABC.000"}},  // size: largest first
      {0, {"ABC.001", "ABC.000", "XYZ.000"}},  // extension, ties in directory order
  };
  for (const Case& c : cases) {
    Config.PacketSortKey = static_cast<uint8_t>(c.key);
    std::vector<std::string> names;
    for (const auto& e : Build_packet_list()) names.push_back(e.FileName.str());
    EXPECT_EQ(names, c.order) << "key " << c.key;
  }
  auto list = Build_packet_list();
  EXPECT_EQ(list[0].BbsName.str(), "Unknown BBS");
  EXPECT_EQ(list[0].ShownName.str(), "ABC      001");
  ASSERT_EQ(::chdir(before.c_str()), 0);
  Set_backend(nullptr);
}

// A packet of one message is read as soon as it is opened: closed again, it
// shows 100% in the list.
TEST(PacketList, OneMessageReadAndClosedShowsAllRead) {
  TempDir home;
  Prepare_home(home.path());
  PacketBuilder p;
  p.bbs("Solo BBS", "SOLO").conference(0, "Main").message({.Subject = "Only", .Text = "The only message"});
  ASSERT_TRUE(Archive_packet(p, home.file("PACKET/SOLO.000")));
  HeadlessRun run(home.path());
  run.keys().snap("before");
  run.keys().type("<Enter>");
  run.keys().snap("reader");
  run.keys().type("<A-x>");
  run.keys().snap("after");
  run.keys().type("<Esc>");
  EXPECT_EQ(run.start(), 0);
  EXPECT_EQ(Screen_row(run.snapshot("before"), 8).substr(37, 30), " 0/0     0%  Unknown BBS");
  EXPECT_EQ(Screen_row(run.snapshot("reader"), 4), " Subject: Only");
  EXPECT_EQ(Screen_row(run.snapshot("after"), 8).substr(37, 30), " 0/0   100%  Solo BBS");
}

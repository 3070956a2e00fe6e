// demo_home HOME: makes HOME a place to try Zantrel in: zantrel.cnf with
// the default settings and HOME/download and HOME/upload as the terminal
// program's directories, and, unless packets are there already, a small
// zipped QWK packet from the Zantrel Demo BBS waiting in HOME/download.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/config_file.h"
#include "host/dos_files.h"
#include "host/process.h"
#include "state/config_record.h"
#include "support/packet_builder.h"

namespace fs = std::filesystem;

namespace {

PacketBuilder Demo_packet() {
  PacketBuilder p;
  p.bbs("Zantrel Demo BBS", "DEMO").sysop("Demo Sysop").user("DEMO USER").date("12-22-2026,09:30:00");
  p.conference(0, "Main Board").conference(1, "Offline Readers").conference(2, "Modems");
  p.message({.Conference = 0, .From = "DEMO SYSOP", .To = "DEMO USER", .Subject = "Welcome to Zantrel",
             .Date = "12-22-26", .Time = "09:00",
             .Text = "Hello and welcome!\n\n"
                     "This packet came from the download directory of the demo home.\n"
                     "Enter or + shows the next message, - the previous one; the arrow\n"
                     "keys and PgUp/PgDn scroll; Tab takes a command line such as j 3.\n"
                     "Alt-X closes the packet, Alt-D leaves the program.\n\n"
                     "-- \nDemo Sysop"});
  p.message({.Conference = 1, .From = "ANNA-LIISA VIRTANEN", .To = "ALL", .Subject = "Offline reading",
             .Number = "2", .Date = "12-21-26", .Time = "18:12",
             .Text = "Does anyone still read mail offline?\n\n"
                     "I fetch a packet once a day and answer everything at my leisure.\n\n"
                     "... Tagline: read now, reply later"});
  p.message({.Conference = 1, .From = "JOHN SMITH", .To = "ANNA-LIISA VIRTANEN", .Subject = "Re: Offline reading",
             .Number = "3", .Reference = "2", .Date = "12-21-26", .Time = "20:45",
             .Text = "AV> Does anyone still read mail offline?\n\n"
                     "Every day. Press f on your message to find this answer, and\n"
                     "org here to go back to yours."});
  p.message({.Conference = 2, .From = "MODEM MIKE", .To = "ALL", .Subject = "Init strings",
             .Number = "4", .Date = "12-20-26", .Time = "07:30",
             .Text = "ATZ\nAT&F&C1&D2\nATDT555-1234\n\nCONNECT 33600"});
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo_home HOME\n");
    return 2;
  }
  std::error_code error;
  fs::create_directories(argv[1], error);
  if (!Change_directory(argv[1])) {
    std::fprintf(stderr, "demo_home: cannot change into %s\n", argv[1]);
    return 1;
  }
  const std::string home = Current_directory();
  if (!fs::exists("zantrel.cnf")) {
    Set_default_values();
    Config.DownloadDir = home + "/download";
    Config.UploadDir = home + "/upload";
    Save_config();
  }
  fs::create_directories(home + "/download", error);
  fs::create_directories(home + "/upload", error);
  if (!fs::is_empty(home + "/download") || (fs::exists(home + "/PACKET") && !fs::is_empty(home + "/PACKET"))) return 0;

  const std::string work = home + "/.demo-packet";
  fs::create_directories(work, error);
  Demo_packet().write(work);
  std::string zip = "cd " + Shell_quote(work) + " && zip -jq " + Shell_quote(home + "/download/DEMO.QWK") + " ./*";
  int status = std::system(zip.c_str());
  fs::remove_all(work, error);
  return status == 0 ? 0 : 1;
}

// A home the program cannot write (mounted read-only, or its rights taken
// away): opening a packet says which file or directory could not be
// written, instead of showing the files left in TEMP or calling the packet
// corrupted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/process.h"
#include "support/child_run.h"
#include "support/headless_run.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t Nobody = 65534;

int Shell(const std::string& command) { return std::system(command.c_str()); }

}  // namespace

TEST(ReadOnlyHome, OpeningAPacketNamesWhatCannotBeWritten) {
  const struct {
    const char* name;
    bool leftovers;  // an earlier run left a packet's files in TEMP
    std::string error;
  } cases[] = {
      {"files left in TEMP", true, "zantrel: delete /TEMP/000.ndx: Permission denied\n"},
      {"empty TEMP", false, "zantrel: unpack into /TEMP: Permission denied\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    Prepare_home(home.path());
    PacketBuilder packet;
    packet.bbs("My Own BBS", "MYBBS").conference(0, "Main").message({.Subject = "Hello"});
    ASSERT_TRUE(Archive_packet(packet, home.file("PACKET/MYBBS.000")));
    if (c.leftovers) {
      std::string unzip = "unzip -qq " + Shell_quote(home.file("PACKET/MYBBS.000")) + " -d ";
      ASSERT_EQ(Shell(unzip + Shell_quote(home.file("TEMP"))), 0);
    }
    // Rights bind root only through another user.
    if (::geteuid() == 0) {
      ASSERT_EQ(Shell("chown -R 65534:65534 " + Shell_quote(home.path())), 0);
    }
    ASSERT_EQ(Shell("chmod -R a-w " + Shell_quote(home.path())), 0);

    ChildEnd end = Run_in_child(home.path(), [](HeadlessRun& run) {
      if (::geteuid() == 0 && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) ::_exit(99);
      run.keys().type("<Enter>");
    });
    Shell("chmod -R u+w " + Shell_quote(home.path()));
    std::string error = c.error;
    error.insert(error.find("/TEMP"), home.path());
    EXPECT_EQ(end.ExitCode, 1);
    EXPECT_EQ(end.Errors, error);
  }
}

// zantrel: the offline QWK mail reader. No arguments but --help,
// --version and --call [ID] (the mail run for cron, without the screen). The program directory (its home) is ZANTREL_HOME; else the
// current directory when it holds zantrel.cnf; else $XDG_DATA_HOME/zantrel.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "frame/call_from_cron.h"
#include "frame/program.h"
#include "host/dos_files.h"
#include "host/fatal.h"
#include "host/terminal_backend.h"
#include "host/ticks.h"
#include "state/program_state.h"

namespace {

int Usage(std::FILE* out) {
  std::fprintf(out,
               "Usage: zantrel [--help | --version | --call [ID]]\n"
               "An offline reader for QWK mail packets. It keeps zantrel.cnf and its mail in\n"
               "$ZANTREL_HOME when that is set; else in the current directory when it holds\n"
               "zantrel.cnf; else in $XDG_DATA_HOME/zantrel (~/.local/share/zantrel).\n"
               "\n"
               "  --call [ID]  call every BBS of connections.ini (or only ID) without the\n"
               "               screen, as from cron: send the reply packets, fetch and store\n"
               "               the new packets, print a line per BBS; errors go to standard\n"
               "               error. Asks nothing. Exits 0 when every BBS was reached.\n");
  return out == stdout ? 0 : 2;
}

// Why no file can be made in the current directory, or empty when one can:
// a file is made and removed again, which also catches read-only mounts.
std::string Unwritable_reason() {
  std::string probe = ".zantrel-write-test-" + std::to_string(::getpid());
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return "";
}

// The home, or empty for the current directory. An installed program so
// never litters the directory it is started in.
std::string Home_directory() {
  if (const char* home = std::getenv("ZANTREL_HOME"); home && *home) return home;
  if (std::filesystem::exists("zantrel.cnf")) return "";
  // A relative XDG_DATA_HOME is to be ignored, as the base directory rules say.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') return std::string(data) + "/zantrel";
  if (const char* user = std::getenv("HOME"); user && *user) return std::string(user) + "/.local/share/zantrel";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  // The mail run for cron: --call, or --call ID.
  bool call = argc >= 2 && argc <= 3 && std::strcmp(argv[1], "--call") == 0;
  if (argc > 1 && !call) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("%s %s\n", ProgramName, ProgramVersion);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return Usage(stdout);
    // The first argument that does not belong: "--help extra" names "extra",
    // "--call ID extra" names "extra".
    bool known = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0;
    int unknown = std::strcmp(argv[1], "--call") == 0 ? 3 : known ? 2 : 1;
    std::fprintf(stderr, "zantrel: unknown argument %s\n", Printable_text(argv[unknown]).c_str());
    return Usage(stderr);
  }

  if (std::string home = Home_directory(); !home.empty()) {
    std::error_code error;
    std::filesystem::create_directories(home, error);
    if (!Change_directory(home)) {
      std::fprintf(stderr, "zantrel: cannot change into the program directory %s: %s; set ZANTREL_HOME to another\n",
                   Printable_text(home).c_str(), std::strerror(errno));
      return 1;
    }
  }

  // Everything the program keeps goes here; asking the first-run questions
  // first would only lose the answers.
  if (std::string problem = Unwritable_reason(); !problem.empty()) {
    std::fprintf(stderr, "zantrel: write in the program directory %s: %s; set ZANTREL_HOME to a writable directory\n",
                 Printable_text(Current_directory()).c_str(), problem.c_str());
    return 1;
  }

  if (call) return Call_from_cron(argc == 3 ? argv[2] : "");

  TerminalBackend terminal;
  if (std::string problem = terminal.check_terminal(); !problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  TimerTicks ticks;
  Set_backend(&terminal);
  Set_ticks(&ticks);
  int code = Zantrel_main();
  Set_ticks(nullptr);
  Set_backend(nullptr);
  return code;
}

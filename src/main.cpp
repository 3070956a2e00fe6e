// zantrel: the offline QWK mail reader. No arguments but --help and
// --version; ZANTREL_HOME names the program directory to run in.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "frame/program.h"
#include "host/dos_files.h"
#include "host/terminal_backend.h"
#include "host/ticks.h"
#include "state/program_state.h"

namespace {

int Usage(std::FILE* out) {
  std::fprintf(out,
               "Usage: zantrel [--help | --version]\n"
               "An offline reader for QWK mail packets. It runs in the current directory,\n"
               "or in $ZANTREL_HOME when that is set, and keeps zantrel.cnf there.\n");
  return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("%s %s\n", ProgramName, ProgramVersion);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return Usage(stdout);
    std::fprintf(stderr, "zantrel: unknown argument %s\n", argv[1]);
    return Usage(stderr);
  }

  if (const char* home = std::getenv("ZANTREL_HOME"); home && *home) {
    std::error_code error;
    std::filesystem::create_directories(home, error);
    if (!Change_directory(home)) {
      std::fprintf(stderr, "zantrel: cannot change into ZANTREL_HOME %s: %s\n", home, std::strerror(errno));
      return 1;
    }
  }

  TerminalBackend terminal;
  TimerTicks ticks;
  Set_backend(&terminal);
  Set_ticks(&ticks);
  int code = Zantrel_main();
  Set_ticks(nullptr);
  Set_backend(nullptr);
  return code;
}

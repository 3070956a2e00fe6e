// The call for cron: plain lines, no questions. The settings come from
// zantrel.cnf in the home (never made here: the full screen's first run
// asks its questions), and SIGINT or SIGTERM cancel the call as Esc does,
// so nothing half-fetched stays under a packet's name.
#include "frame/call_from_cron.h"

#include <signal.h>

#include <csignal>
#include <cstdio>
#include <string_view>

#include "config/config_file.h"
#include "frame/packet_import.h"
#include "host/backend.h"
#include "host/dos_files.h"
#include "host/fatal.h"
#include "mailrun/connections.h"
#include "mailrun/mail_call.h"
#include "state/config_record.h"

namespace {

volatile std::sig_atomic_t Stop_requested = 0;

void Request_stop(int) { Stop_requested = 1; }

// No screen: what the settings' loading would say goes to standard error,
// and a key it would wait for is there at once.
class Console_only : public Backend {
 public:
  void console_write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stderr); }
  KeyPress console_read_key() override { return {13, false, false}; }
  void start_screen(int) override {}
  void stop_screen() override {}
  void present(const VideoMemory&) override {}
  KeyPress read_key() override { return {27, false, false}; }
  bool key_waiting() override { return false; }
  void wait_input(int) override {}
  void suspend() override {}
  void resume() override {}
  void beep() override {}
};

struct Cron_questions : Call_questions {
  void Show_progress(const Call_progress&) override {}
  bool Cancelled() override { return Stop_requested != 0; }
  bool Trust_certificate(const std::string&, const std::string&) override { return false; }
  bool Ask_password(const std::string&, const std::string&, std::string&) override { return false; }
};

void Error_line(const std::string& line) { std::fprintf(stderr, "zantrel: %s\n", Printable_text(line).c_str()); }

}  // namespace

int Call_from_cron(const std::string& only_id) {
  if (!File_is_regular("zantrel.cnf")) {
    Error_line("no zantrel.cnf in " + Current_directory() + ": start zantrel once to set it up");
    return 1;
  }
  Console_only console;
  Set_backend(&console);
  Load_config();
  std::vector<Connection> list;
  std::string error;
  if (!Read_connections(Connections_path(), list, error)) {
    Error_line(error);
    return 1;
  }
  bool known = only_id.empty() && !list.empty();
  for (const Connection& connection : list) known = known || Same_name_ignoring_case(connection.id, only_id);
  if (!known) {
    Error_line(only_id.empty() ? Connections_path() + " lists no BBS"
                               : "no BBS " + only_id + " in " + Connections_path());
    return 1;
  }

  struct sigaction action = {};
  action.sa_handler = Request_stop;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  Cron_questions questions;
  std::vector<Call_outcome> outcomes = Call_bbses(list, only_id, questions);

  bool all_reached = true;
  for (const Call_outcome& outcome : outcomes) {
    std::printf("%s\n", Printable_text(outcome.line).c_str());
    if (!outcome.reached) {
      all_reached = false;
      Error_line(outcome.line);
    }
  }
  std::fflush(stdout);
  // As the download check does when every packet is taken.
  for (const std::string& name : Downloaded_packets())
    if (std::string problem = Import_download(name); !problem.empty()) {
      Error_line(name + ": " + problem);
      all_reached = false;
    }
  Set_backend(nullptr);
  return all_reached ? 0 : 1;
}

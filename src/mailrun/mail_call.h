// The mail run: one call of each BBS in connections.ini sends the reply
// packet waiting for it in UploadDir and fetches its new packet into
// DownloadDir. Whoever calls it (the call screen, or --call) answers the
// questions a call asks and is shown its progress.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mailrun/connections.h"

enum class Call_phase { Connecting, Sending, Waiting_for_packet, Fetching };

struct Call_progress {
  std::string id, file;
  Call_phase phase = Call_phase::Connecting;
  uint64_t done = 0, total = 0;  // total 0: unknown
  double bytes_per_second = 0;
  int seconds_waiting = 0;       // Waiting_for_packet
};

// What the screen (or --call) answers during a call. --call answers no to both questions.
struct Call_questions {
  virtual ~Call_questions() = default;
  virtual void Show_progress(const Call_progress&) = 0;  // called at least 4 times a second
  virtual bool Cancelled() = 0;                          // polled at least 10 times a second: Esc
  virtual bool Trust_certificate(const std::string& host, const std::string& sha256_fingerprint) = 0;
  virtual bool Ask_password(const std::string& id, const std::string& user, std::string& password) = 0;
};

struct Call_outcome {
  std::string id;
  bool reached = false;              // for --call's exit code
  std::string line;                  // the summary line for this BBS, as the user reads it: "<ID>: ..."
  std::vector<std::string> fetched;  // packet files now in DownloadDir
};

// Calls every connection in order (or only `only_id`, "" for all): reply packet first, then the
// packet; returns one outcome per BBS called. Does not import: the caller checks the downloads.
std::vector<Call_outcome> Call_bbses(const std::vector<Connection>& list, const std::string& only_id,
                                     Call_questions& questions);

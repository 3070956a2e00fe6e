#include "mailrun/mail_call.h"

std::vector<Call_outcome> Call_bbses(const std::vector<Connection>& list, const std::string& only_id,
                                     Call_questions&) {
  std::vector<Call_outcome> outcomes;
  for (const Connection& connection : list) {
    if (!only_id.empty() && connection.id != only_id) continue;
    outcomes.push_back({connection.id, false, "Calling is not built yet", {}});
  }
  return outcomes;
}

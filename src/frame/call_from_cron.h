// zantrel --call [ID]: the mail run without the full screen, for cron.
#pragma once

#include <string>

// Calls every BBS of connections.ini (or only `only_id`), takes the new
// packets into the packet store as the download check does, prints a line
// per BBS on standard output and errors on standard error. Asks nothing: a
// certificate not trusted yet or a missing password is an error. Returns the
// exit status: 0 when every BBS was reached, else 1. Runs in the home.
int Call_from_cron(const std::string& only_id);

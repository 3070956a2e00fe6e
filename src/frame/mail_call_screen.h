// The mail run from the packet manager, key c: every BBS of connections.ini
// called in turn with a progress window, the questions a call may ask, the
// downloads checked as key d does, then one window with a line per BBS.
#pragma once

#include <functional>
#include <vector>

#include "mailrun/mail_call.h"

// Help topic of the call's windows.
constexpr int MailCallHelpTopic = 12;

// What makes the call: Call_bbses for the program, a scripted one in tests.
using Mail_call = std::function<std::vector<Call_outcome>(const std::vector<Connection>&, Call_questions&)>;

void Mail_call_screen();
void Mail_call_screen(const Mail_call& call);

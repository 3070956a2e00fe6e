/*
 * Keeps one replaceable handler and passes help topics to it.
 */
#include "ui/help_hook.h"

namespace {
HelpHandler Handler = nullptr;
}

void Set_help_handler(HelpHandler handler) { Handler = handler; }

void Open_help(int topic) {
  if (Handler) Handler(topic);
}

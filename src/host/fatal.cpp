#include "host/fatal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/backend.h"

void Run_time_error(const std::string& operation, const std::string& path) {
  int err = errno;
  Fatal_error(operation + " " + path + ": " + (err ? std::strerror(err) : "failed"));
}

void Fatal_error(const std::string& line) {
  if (Backend_is_set()) Current_backend().stop_screen();
  std::fprintf(stderr, "zantrel: %s\n", line.c_str());
  std::exit(1);
}

#include "host/fatal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/backend.h"

void Run_time_error(const std::string& operation, const std::string& path) {
  int err = errno;
  if (Backend_is_set()) Current_backend().stop_screen();
  std::fprintf(stderr, "zantrel: %s %s: %s\n", operation.c_str(), path.c_str(),
               err ? std::strerror(err) : "failed");
  std::exit(1);
}

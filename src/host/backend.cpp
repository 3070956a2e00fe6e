/*
 * Keeps one unowned backend pointer, which must be set before Current_backend is called.
 */
#include "host/backend.h"

#include <cassert>

namespace {
Backend* active = nullptr;
}

Backend& Current_backend() {
  assert(active && "no backend set");
  return *active;
}

void Set_backend(Backend* backend) { active = backend; }

bool Backend_is_set() { return active != nullptr; }

#include "config/first_run.h"

// Nothing asked yet: the defaults stand as they are.
void First_run_dialogue() {}

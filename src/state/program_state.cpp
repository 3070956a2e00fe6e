/*
 * Defines the single Program record that other code shares.
 */
#include "state/program_state.h"

ProgramState Program;

// What the benchmarks share: running one of their own steps in a fresh
// copy of the benchmark, starting the real program on a pseudo-terminal of
// 80 x 25, and the real packets of the fixtures.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Runs `this_program --step <step> <argument>` as a child and collects its
// standard output; false unless it exits with 0.
bool Run_own_step(const char* this_program, const std::string& step, const std::string& argument,
                  std::string& output);

// Starts the program with ZANTREL_HOME = home and TERM = xterm on a new
// pseudo-terminal; its pid (-1 on failure) and, in `master`, the terminal.
pid_t Start_on_terminal(const std::string& program, const std::string& home, int& master);

// The fixtures' packets: the folders of `fixtures_dir`, in name order.
std::vector<std::string> Fixture_names(const std::string& fixtures_dir);
// The packet of a fixture folder as `target`: its ZIP, or its files zipped.
bool Copy_fixture_packet(const std::string& folder, const std::string& target);

// The command interpreter: every reader function is a command word, and keys,
// macros, menus and the Tab line all arrive here as text.
//
// The interpreter knows no subsystem. Each subsystem keeps its words in a
// table of its own (word, handler) in its own folder and hands it over at
// start-up with Add_command_words, from Connect_subsystems in the frame. A
// new screen that brings words adds its table there, in one line, and
// nothing else changes.
#pragma once

#include <span>
#include <string>

// A handler gets the line (after @-codes) and its lower-case word.
struct CommandWord {
  const char* Word;
  void (*Handler)(const std::string& line, const std::string& word);
};

using CommandTable = std::span<const CommandWord>;

// Words are tried table by table, each table in its own order; adding a
// table twice keeps it once.
void Add_command_words(CommandTable table);

// The @-code expansion applied to every line; the reply layer brings it.
using LineExpander = std::string (*)(const std::string& line);
void Set_line_expander(LineExpander expand);
std::string Expand_line(const std::string& line);

// The words of a line after its command word, joined with single blanks.
std::string Command_arguments(const std::string& line);

// Runs one command line.
void CommandInterpreter(const std::string& line);

// Runs a line that may hold several commands separated by ";".
void Run_macro(const std::string& line);

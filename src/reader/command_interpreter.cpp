/*
 * Expands a line, lowers its first word and calls the handler of each table entry equal to it; a
 * word without an entry ends as a status message. Run_macro splits a line into fields and feeds
 * them through the same lookup one by one.
 */
#include "reader/command_interpreter.h"

#include <vector>

#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

std::vector<CommandTable> Tables;
LineExpander Expander = nullptr;

}  // namespace

void Add_command_words(CommandTable table) {
  // Compared by address, not content. The span owns nothing, so the array must outlive the
  // interpreter.
  for (const CommandTable& known : Tables)
    if (known.data() == table.data()) return;
  Tables.push_back(table);
}

void Set_line_expander(LineExpander expand) { Expander = expand; }

std::string Expand_line(const std::string& line) { return Expander ? Expander(line) : line; }

std::string Command_arguments(const std::string& line) {
  std::string joined;
  for (int k = 1; k < Word_count(line); ++k) {
    if (!joined.empty()) joined += ' ';
    joined += Word_of(line, k);
  }
  return joined;
}

void Run_macro(const std::string& line) {
  std::string expanded = Expand_line(line);
  int count = Field_count(expanded);
  if (count == 1) {
    CommandInterpreter(expanded);
  } else {
    for (int k = 0; k < count; ++k) CommandInterpreter(Field_of(expanded, k));
  }
}

void CommandInterpreter(const std::string& line) {
  const std::string s = Expand_line(line);
  const std::string word = Lower_text(Word_of(s, 0));
  bool matched = false;
  for (const CommandTable& table : Tables) {
    for (const CommandWord& entry : table) {
      if (word != entry.Word) continue;
      matched = true;
      // A handler must not add tables: that could reallocate Tables under this loop.
      entry.Handler(s, word);
    }
  }
  if (!matched) Show_status("Unknown command (" + s + ")");
}

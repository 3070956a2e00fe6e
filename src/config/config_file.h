// Loading, defaulting and saving zantrel.cnf, and the working directories.
#pragma once

#include <string>

#include "state/config_record.h"

// Fills Config from zantrel.cnf in the current directory, or from the
// defaults; checks the program directory and creates the working directories.
// Writes plain console lines.
void Load_config();

// Writes Config to ProgramDir/zantrel.cnf; silently does nothing when the
// file cannot be created.
void Save_config();

// The defaults, then the first-run dialogue, then Save_config.
void Set_defaults();
// Only the defaults, for ProgramDir = the current directory.
void Set_default_values();

// The editor EditorCommand runs now: for the default the first run made,
// $VISUAL, else $EDITOR, else its fallback; a typed command as typed.
std::string Editor_in_use();
// The command line that edits file: the editor in use, resolved here rather
// than by the user's shell (fish or csh cannot read ${VISUAL:-...}), and the
// file's name quoted.
std::string Editor_command(const std::string& file);

// True when path is not empty, holds a "/", and is a directory one can change
// into. The current directory is left as it was.
bool Directory_exists(const std::string& path);

// The first 64 characters, a..z made upper case.
std::string Upper_case_dir(const std::string& s);

// Saving the shown message to a text file for the user: a short header and
// the text lines, appended when the file exists.
#pragma once

#include <string>

// A name without a directory is taken in the program directory. False when
// the file could not be written; "File error!" has then been shown.
bool Save_message(const std::string& name);

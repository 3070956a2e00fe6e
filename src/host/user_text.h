// Text files people read or write with other programs: the reply handed to
// the editor, paste, signature and tagline files. Inside the program text is
// CP437 bytes; outside it is what the user's locale says.
#pragma once

#include <string>
#include <string_view>

// Whether the user's locale (LC_ALL, else LC_CTYPE, else LANG) is UTF-8.
bool User_locale_is_utf8();

// CP437 text as the user's programs read it: UTF-8 when the locale is UTF-8,
// else the bytes as they are. Control characters stay what they are.
std::string Text_for_user(std::string_view cp437);

// Text the user wrote, line by line: a line that is valid UTF-8 becomes
// CP437, a character CP437 lacks becoming "?"; any other line is taken as
// CP437 bytes already. Line ends (LF or CR LF) stay as they are.
std::string Text_from_user(std::string_view bytes);

// The same for a text kept in UTF-8 (a reply in another charset than
// CP437): for the user it stays UTF-8 in a UTF-8 locale and becomes its
// nearest CP437 letters in any other; from the user a line that is valid
// UTF-8 stays as it is and any other is taken as CP437.
std::string Utf8_text_for_user(std::string_view utf8);
std::string Utf8_text_from_user(std::string_view bytes);

// A path as the console shows it through its code-page writer: UTF-8 names
// by their letters (one the code page lacks as "?"), every control character
// and byte outside UTF-8 as \xNN, as error lines show them.
std::string Path_for_console(std::string_view path);

// The file rewritten with Text_for_user / Text_from_user when that changes
// it; a failed read or write stops the program. A missing file stays missing.
void Rewrite_file_for_user(const std::string& path);
void Rewrite_file_from_user(const std::string& path);
// The same with Utf8_text_for_user / Utf8_text_from_user.
void Rewrite_utf8_file_for_user(const std::string& path);
void Rewrite_utf8_file_from_user(const std::string& path);

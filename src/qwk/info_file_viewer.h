// The viewer of the BBS's information files: the whole screen, 24 lines to
// a page, each line drawn through the ANSI console so colour screens show
// as the BBS drew them.
#pragma once

#include <string>
#include <vector>

// The file's lines as the viewer keeps them: line ends removed, each cut to
// 255 characters, ending at the DOS end-of-file mark (Ctrl-Z) when there is
// one, since what follows it is no text.
std::vector<std::string> Info_file_lines(const std::string& bytes);

// Shows the file at `path` until Esc or Enter; the caller redraws.
void Show_info_file(const std::string& path);

// Taglines: one-line sayings kept one per line in a text file, drawn at
// random or picked from a list for the end of a reply.
//
// A line beginning with ";" is a comment and an empty line is skipped; the
// others are usable. The pick list holds one 77-byte entry per usable line:
// the line's 0-based index in the file (every line counted) and its text cut
// to 74 characters for the 74 columns of the list. The list takes at most
// 844 lines of file (844 x 77 <= 65000); a longer file is drawn from at
// random instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "state/fixed_text.h"

#pragma pack(push, 1)
struct TaglineEntry {
  uint16_t LineIndex;  // 0-based, comments and empty lines counted
  Text<74> Line;
};
#pragma pack(pop)

static_assert(sizeof(TaglineEntry) == 77);
static_assert(offsetof(TaglineEntry, Line) == 2);

constexpr int TaglineListBytes = 65000;

// A name without "/" lives in ProgramDir.
std::string Tagline_path(const std::string& file);

// The file's lines, each cut to 255 characters; empty when it cannot be read.
std::vector<std::string> Read_tagline_lines(const std::string& path);

// The pick list's entries for the usable lines.
std::vector<TaglineEntry> Tagline_entries(const std::vector<std::string>& lines);

// A random usable tagline, expanded; empty when there is none.
std::string Random_tagline(const std::string& file);

// The tagline the user picks from the list, expanded; empty on Esc or when
// the file has no usable line.
std::string Select_tagline(const std::string& file);

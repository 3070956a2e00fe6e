// Archives read and written by the program itself, through libarchive: no
// shell, no child, and every byte read once.
//
// Unpacking takes what a packet from a stranger may hold with care: only
// plain files come out, each under the last component of its name in the
// archive (a name with "/", "\" or ".." cannot leave the directory), names
// already there are matched without regard to case, no link is followed or
// made, and the bytes written stop at a bound.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class LibraryUnpack : uint8_t {
  Unpacked,    // every plain file the archive holds, or as many as could be read
  PastLimit,   // more than `limit` bytes: the directory was emptied
  NoRoom,      // the disk took no more: the directory was emptied
  Unreadable,  // not an archive the library reads; nothing was written
};

// Unpacks a ZIP, LHA, RAR or 7z archive into directory, writing at most
// limit bytes. A member that cannot be read whole is left out.
LibraryUnpack Unpack_archive(const std::string& archive, const std::string& directory, int64_t limit);

// Packs every plain file of the current directory whose name does not begin
// with "." (as a shell's ./* would), but the archive itself, into a new ZIP
// archive of that name, without paths. False, with nothing left under the
// name, when the archive could not be written whole.
bool Pack_zip(const std::string& archive);

// Hands the bytes of the archive's member of that name (its case ignored)
// to `take`, piece by piece, without writing them anywhere. False when the
// archive cannot be read or holds no such member whole.
bool Read_archive_member(const std::string& archive, const std::string& name,
                         const std::function<void(std::string_view)>& take);

struct Archive_member {
  std::string name;  // the last component of its name in the archive
  int64_t size;      // -1 when the archive does not say
};
// The plain files the archive holds, from its directory where it has one:
// nothing is unpacked. False when the archive cannot be read.
bool List_archive(const std::string& archive, std::vector<Archive_member>& members);

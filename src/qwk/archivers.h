// Archive formats and the archiver programs: a packet's format is known by
// its first bytes, and the command configured for that format unpacks or
// packs it through the command interpreter, or, where the command is the
// word `internal`, in the program itself.
#pragma once

#include <cstdint>
#include <string>

// 0 not recognised, 1 ZIP, 2 ARJ, 3 LHA, 4 RAR.
uint8_t Detect_archive_type(const std::string& path);

// How an unpacking ended. A packet from a stranger may unpack to far more
// than any mail packet holds (a "zip bomb"): the archiver is stopped once
// its files pass UnpackMaxBytes, or the room left on the destination's disk
// less UnpackDiskReserve, and the destination is emptied.
enum class UnpackResult : uint8_t { Unpacked, TooLarge, NoRoom, Empty };

// 512 MiB: no mail packet comes near it. Tests lower it.
extern int64_t UnpackMaxBytes;
// Kept free for the program's own files: 1 MiB.
extern int64_t UnpackDiskReserve;

// Unpacks archive into destination (a directory), running in working_dir.
// Afterwards anything in destination that is not a regular file is removed.
// Unpacked when the archiver ran (or there is none for the type).
UnpackResult Run_unpacker(const std::string& archive, const std::string& destination,
                          const std::string& working_dir, uint8_t type);

// What the unpacking leaves behind it: links, directories, devices and
// fifos are removed from the directory, and files that are hard links,
// which share their bytes with a file elsewhere. Nothing is followed: each
// entry is looked at as itself. plain_files_are_own: the unpacker made
// every plain file itself, new (the program's own does), so only the
// other entries need a look.
void Remove_strange_entries(const std::string& directory, bool plain_files_are_own = false);

// Packs every file of the current directory into archive (a name in it):
// the packing command + " " + the quoted name.
void Run_packer(const std::string& archive, uint8_t type);

// The format of the open packet; its replies are packed with the same one.
extern uint8_t PacketArchiveType;

// Archive formats and the archiver programs: a packet's format is known by
// its first bytes, and the command configured for that format unpacks or
// packs it through the command interpreter.
#pragma once

#include <cstdint>
#include <string>

// 0 not recognised, 1 ZIP, 2 ARJ, 3 LHA, 4 RAR.
uint8_t Detect_archive_type(const std::string& path);

// Unpacks archive into destination (a directory), running in working_dir.
// Afterwards anything in destination that is not a regular file is removed.
void Run_unpacker(const std::string& archive, const std::string& destination, const std::string& working_dir,
                  uint8_t type);

// Packs in the current directory: the packing command + " " + arguments
// (the archive name first; the caller quotes what it adds).
void Run_packer(const std::string& arguments, uint8_t type);

// The format of the open packet; its replies are packed with the same one.
extern uint8_t PacketArchiveType;

// Packets in: new packets from the download directory into PacketDir under
// a fresh name, and a stored packet unpacked into TempDir.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qwk/archivers.h"
#include "qwk/packet_masks.h"

// Offers each new packet of DownloadDir for import (in the window the
// packet manager has drawn).
void Check_downloads();
// The same in its own window, as key d does it.
void Check_downloads_window();
// Stores the download DownloadDir/name (as the download check stores the
// packets the user takes) into PacketDir as BASE.NNN and removes it from
// DownloadDir: "" when done, else what went wrong, for the user.
std::string Import_download(const std::string& name);
// The packets in DownloadDir, as the download check offers them.
std::vector<std::string> Downloaded_packets();
// BASE.NNN: the name under which the file is stored in PacketDir.
std::string Next_packet_name(const std::string& name);
// Plain files in the directory.
uint16_t Count_dir_files(const std::string& directory);
// Unpacks PacketDir/name into an emptied TempDir: Unpacked when files came
// out, Empty when none did, TooLarge or NoRoom when the unpacking was
// stopped (TempDir is empty then).
UnpackResult Unpack_packet(const std::string& name);

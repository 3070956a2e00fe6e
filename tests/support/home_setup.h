// A program home for whole-program tests: zantrel.cnf with the default
// settings (no first-run questions), the working directories, and the
// download and upload directories.
#pragma once

#include <functional>
#include <string>

#include "support/packet_builder.h"

// Writes home/zantrel.cnf with the defaults for that home, DownloadDir
// home/download and UploadDir home/upload, and makes every directory.
// `adjust` may change settings before they are saved.
void Prepare_home(const std::string& home, const std::function<void()>& adjust = {});

// Tmux Test BBS (TMUXBBS) for JOHN SMITH: one message, SYSOP asking him
// "How are you?" under the subject "Question".
PacketBuilder Question_packet();

// Builds the packet's files and archives them with the real archiver:
// "zip" or "arj". Returns false when the archiver failed.
bool Archive_packet(const PacketBuilder& packet, const std::string& archive, const std::string& archiver = "zip");

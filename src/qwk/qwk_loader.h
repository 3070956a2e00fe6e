// The QWK packet loader: turns the unpacked files of a mail packet in the
// current directory (control.dat, the NNN.ndx index files) into the packet
// model of qwk/packet_model.h. Message headers and texts stay in
// messages.dat; every index entry kept points at a header that lies wholly
// inside that file.
#pragma once

#include <cstdint>
#include <string>

// 0 when the packet in the current directory is loaded, 1 when it is not
// usable (then the model is empty and holds no memory).
uint8_t Load_qwk_packet();

// Loads the open packet again from TempDir, as when the message order goes
// back to "none"; tells the user when that fails. Returns the loader's flag.
uint8_t Reload_qwk_packet();

// The whole number held by a 4-byte Microsoft Binary Format single, the way
// .ndx files store header block numbers; saturates when it does not fit.
int32_t Mbf_to_int(const uint8_t bytes[4]);

// "000.ndx" .. "099.ndx", then "100.ndx" .. "5000.ndx".
std::string Index_file_name(int conference);

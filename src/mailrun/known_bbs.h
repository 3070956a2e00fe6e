// known_bbs in the home: the public keys the user chose to trust for BBSes
// whose certificates do not verify against the system's store, one line per
// host: "<host> sha256//<base64 of the SHA-256 of the public key>".
#pragma once

#include <string>

std::string Known_bbs_path();
// The pin kept for the host ("sha256//..."), or "" when none is kept.
std::string Known_key(const std::string& path, const std::string& host);
// Keeps (or replaces) the host's pin; false with a message when the file
// cannot be written.
bool Remember_key(const std::string& path, const std::string& host, const std::string& pin, std::string& error);
// The pin as the user reads it: "SHA256:" and the base64 without padding.
std::string Key_fingerprint(const std::string& pin);

// The netrc file a connection without a password takes its password from:
// netrc in the home when there is one, else ~/.netrc, in curl's format.
// Only curl reads the password itself; this file asks whether it is there.
#pragma once

#include <string>

// The netrc file in use, or "" when there is none.
std::string Netrc_path();
// Whether the file gives a password for the user on the host (a "machine"
// entry, else "default"); an empty user takes the entry's login.
bool Netrc_has_password(const std::string& path, const std::string& host, const std::string& user);

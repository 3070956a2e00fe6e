// The reply prefix of a subject ("Re: ", "RE:", "R: "), which lists, sorting
// and statistics leave out so that a thread's subjects compare equal.
#pragma once

#include <string>

// The subject without its first reply prefix, whatever its case; only one
// prefix goes, so "Re: Re: x" becomes "Re: x".
std::string Strip_reply_prefix(const std::string& text);

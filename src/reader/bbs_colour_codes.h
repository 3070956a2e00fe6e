// Colour codes of BBS packages in message texts: Synchronet Ctrl-A codes,
// PCBoard @X codes, WWIV heart codes and Renegade pipe codes. They become
// the ANSI colour sequences of the same colours, so the text then takes
// one path to the screen (wrap, colour per byte, search) whatever BBS
// wrote it. Codes that move the cursor or clear the screen are dropped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The kinds of codes, as bits of a BBS's BbsColourCodesOff.
constexpr uint8_t CtrlACodes = 1, PcBoardCodes = 2, HeartCodes = 4, PipeCodes = 8;

// True when the text may hold a colour code (a cheap look, no parsing).
bool Has_bbs_colour_codes(std::string_view text);

// The text with its colour codes as ANSI colour sequences. Only the strict
// forms count; anything else stays text as it stands, and so do the kinds
// whose bits are in `off`.
std::string Bbs_colour_codes_as_ansi(std::string_view text, uint8_t off = 0);

// ANSI colour in message texts: many BBS messages carry SGR sequences
// (ESC "[" ... "m"). The reader takes them out of the text and keeps the
// colour of every byte beside it, so the text wraps and scrolls as plain
// text and shows in its writer's colours. A text that moves the cursor or
// erases is a picture instead, drawn through the ANSI console by the
// render; nothing reaches the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The colour of a byte that no sequence coloured: its line's own colour.
constexpr uint16_t LineColour = 0xFFFF;

// True when the text holds ESC "[".
bool Has_ansi_sequences(std::string_view text);

// The text without its escape sequences, and the colour (PC attribute, or
// LineColour) of each byte left. A foreground without a background keeps
// background_attr's background.
std::string Take_ansi_colours(const std::string& text, uint8_t background, std::vector<uint16_t>& colours);


// "BBS/packet info": the facts of the open packet and its BBS in one window.
#pragma once

// Shows the window until a key, then redraws the reader screen.
void Show_packet_info();

// "Info files": the BBS's welcome, news and goodbye screens and its list of
// new files, those in the packet marked " (included)".
#pragma once

// Runs until Esc or a choice; a chosen file is shown full screen. The
// caller redraws.
void Info_files_dialog();

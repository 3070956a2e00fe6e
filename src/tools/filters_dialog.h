// "Filters": the open BBS's filters, with Ins to add one made from the
// message being read and Del to remove the highlighted one.
#pragma once

// Runs until Esc; every change is in the BBS's .inf file at once. The
// caller redraws the reader screen.
void Filters_dialog();

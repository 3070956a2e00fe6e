// The questions asked when a new configuration is made: download and upload
// directories and the archiver command lines.
#pragma once

// Completes a freshly defaulted Config with the user's answers on the console.
void First_run_dialogue();

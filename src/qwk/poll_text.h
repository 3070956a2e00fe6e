// The text a poll is shown with: its question and comments, then each
// answer numbered, with its count and a bar of the voters who chose it
// where the poll lets the user see them, then the number of voters and how
// many answers one may choose. In the poll's own charset (UTF-8 when its
// section says Utf8), lines ended as such a message's are.
#pragma once

#include <string>

#include "qwk/voting_file.h"

std::string Poll_text(const VotingSection& poll);

// Whether the user may see the counts of the poll now: its Results rule,
// whether it is closed, whether the user wrote it or has voted.
bool Poll_counts_shown(const VotingSection& poll);

// The answers one may choose at most: the poll's MaxVotes, at least 1.
int Poll_max_votes(const VotingSection& poll);

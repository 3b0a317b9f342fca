#pragma once
// The archive pair must be in the game folder before anything else can
// start. This finds out which files are missing and says so in terms a
// user can act on.

#include <string>

// True when both archive files exist in the game folder (drive G:).
// Otherwise `message` receives the text to show the user: every missing
// file and the folder that was searched, with what to do about it.
bool CheckGameDataFiles(std::string* message);

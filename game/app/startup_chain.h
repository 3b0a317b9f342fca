#pragma once
// The start-up chain as far as the program has subsystems for it: memory,
// the engine system object with its file device, the texts, the file
// system and the game state with its master data; and the shutdown that
// takes them down again in reverse.

#include <string>

// Runs every step in order; stops at the first that fails, with one line
// for the user in `message` naming the step. Whatever came up before the
// failure stays up until ShutdownData.
bool RunDataStartup(std::string* message);

// Takes down what RunDataStartup brought up, in reverse order. Safe after
// a failed start-up and when called twice.
void ShutdownData();

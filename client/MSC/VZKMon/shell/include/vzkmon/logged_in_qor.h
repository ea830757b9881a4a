#pragma once
// The name of the QOR the console is logged in to: set by the console's connect, cleared by
// its disconnect, and read by the windows and dialogs below the console's frame (the
// alerter's editors take their default targets from it).
#include <string>

// Empty while not connected.
std::string& LoggedInQorName();

#pragma once
// The name of the QOR the console is logged in to; empty while not connected. The frame sets
// it at connect; the domain nodes set that QOR's node apart from the others.
#include <string>

std::string& LoggedInQorName();

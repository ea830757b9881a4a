#pragma once
// Brings the first top-level window whose title equals title (in full, case-sensitively)
// to the front, shown normally and active. False when there is none.
#include <string>

bool RaiseWindowTitled(const std::string& title);

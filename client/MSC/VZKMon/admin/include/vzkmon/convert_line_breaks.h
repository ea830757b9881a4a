#pragma once
// A text as a multi-line edit shows it: every line feed a carriage return and line feed,
// and no carriage return of its own left.
#include <string>

std::string ConvertLineBreaks(const std::string& text);

#pragma once
// Plain-text helpers: comparison, trimming, tokens, patterns, escapes.

// Converts backslash escapes in place; 1 when a line feed or carriage return was produced.
int TSL_StrFormatChars(char* s);

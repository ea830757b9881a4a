#pragma once
// Recognising a store of the older format.
#include <string>

namespace tstore {

// A catalog of 12 + 12 x n bytes whose current partition's data file begins with the
// byte-order flag and "TARNDAT".
bool LooksLikeOldStore(const std::string& path);

// The name of an old partition file: path, "_", the number with at least three digits, suffix.
std::string OldPartitionName(const std::string& path, long number, const char* suffix);

}  // namespace tstore

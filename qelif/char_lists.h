#pragma once
// Lists that the library hands out to callers, who give them back to TQEL_FreeCharPtr.
#include <cstddef>

namespace qelif {

// A zero-filled list of bytes that TQEL_FreeCharPtr will accept, or nullptr.
char* NewCharList(size_t bytes);

}  // namespace qelif

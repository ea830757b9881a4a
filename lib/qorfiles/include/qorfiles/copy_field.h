#pragma once
// Bounded copy into a fixed field of a record or message.
#include <cstddef>

// Cut to size - 1 characters; the rest of the field is zeroed, so it is NUL-terminated.
void TQOR_CopyField(char* dst, size_t size, const char* src);

#pragma once
// Texts copied into fixed-size buffers, and the decimal conversion that the set-up values
// are read with.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tsetup {

// The longest start of text that fits in size - 1 bytes without cutting a UTF-8 character.
std::string CutToBuffer(const std::string& text, size_t size);

// Copies text (NULL as empty) into dst, which holds size bytes (size 0: nothing written);
// the copy always ends with a zero and never cuts a character in two.
void CopyBounded(char* dst, size_t size, const char* text);

// The decimal value at the head of text as the C library's atol reads it (leading blanks,
// a sign, digits; 0 when there are none), held at the 32-bit limits when it is larger.
int32_t DecimalValue(const char* text);

}  // namespace tsetup

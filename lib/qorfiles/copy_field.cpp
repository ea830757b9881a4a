/*
 * Copies text into a fixed-size field, cut to fit, with zeros filling the rest.
 */
#include "qorfiles/copy_field.h"

#include <cstring>

void TQOR_CopyField(char* dst, size_t size, const char* src) {
  if (size == 0) return;
  const size_t n = src ? strnlen(src, size - 1) : 0;
  if (n > 0) std::memcpy(dst, src, n);
  std::memset(dst + n, 0, size - n);
}

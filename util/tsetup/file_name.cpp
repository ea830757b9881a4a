/*
 * Copies what follows the last slash, extension included, into a zeroed buffer and returns its
 * length after any cut: "/a/b.txt" gives "b.txt" and 5.
 */
#include <cstring>
#include <string>

#include "bounded_text.h"
#include "tsetup.h"

extern "C" int32_t T_FileExtenNameOf(const char* path, char* out, int32_t size) {
  if (out == nullptr || size <= 0) return 0;
  std::memset(out, 0, static_cast<size_t>(size));
  const std::string p = path != nullptr ? path : "";
  const size_t slash = p.rfind('/');
  tsetup::CopyBounded(out, static_cast<size_t>(size), (slash == std::string::npos ? p : p.substr(slash + 1)).c_str());
  return static_cast<int32_t>(std::strlen(out));
}

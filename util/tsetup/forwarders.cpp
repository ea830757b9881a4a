// Exports that hand their arguments to the base library unchanged.
#include "tsetup.h"
#include "tsl/entity.h"
#include "tsl/strings.h"

extern "C" {

// The buffer and its size go on unchecked by this layer; the cast only fixes the result at the 32
// bits of the exported interface.
int32_t T_GetProductVersion(const char* cfg, const char* product, char* buffer, int32_t size) {
  return static_cast<int32_t>(TSL_GetProductVersion(cfg, product, buffer, size));
}

int32_t T_DeleteProduct(const char* cfg, const char* product) {
  return static_cast<int32_t>(TSL_DeleteProduct(cfg, product));
}

int32_t T_WriteProductVersion(const char* cfg, const char* product, const char* version) {
  return static_cast<int32_t>(TSL_WriteProductVersion(cfg, product, version));
}

// The result is not mapped to -1, 0 or 1 here, so its meaning is wholly that of
// TSL_CompareProductVersion.
int32_t T_CompareProductVersion(const char* a, const char* b) {
  return static_cast<int32_t>(TSL_CompareProductVersion(a, b));
}

int32_t T_TrimSpaces(char* text) { return static_cast<int32_t>(TSL_TrimSpaces(text)); }

int32_t T_StripCRLFFromString(char* text) { return TSL_StripCRLFFromString(text); }

// Unlike the other calls here, the result is normalised: any non-zero answer becomes 1.
int32_t T_DirInPath(const char* folder) { return TSL_DirInPath(folder) != 0 ? 1 : 0; }

}  // extern "C"

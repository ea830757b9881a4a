// Reads any bytes as an archive of mixed values: it must fail cleanly, never read past the
// data or allocate more than the data holds.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "vzk/ui/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vzk::ui::Archive ar(std::span<const uint8_t>(data, size));
  std::string s;
  int32_t i = 0;
  double d = 0;
  while (ar.ok() && !ar.AtEnd()) {
    uint8_t kind = 0;
    ar.ReadByte(kind);
    switch (kind % 4) {
      case 0: ar.ReadString(s); break;
      case 1: ar.ReadInt32(i); break;
      case 2: ar.ReadDouble(d); break;
      default: ar.ReadString(s); ar.ReadInt32(i); break;
    }
  }
  return 0;
}

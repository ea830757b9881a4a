// Holds a read lock on a key index file until its standard input ends, as a store reader
// of another process would. Usage: store_index_holder FILE
// Prints "locked" or "failed TEXT".
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "store/tkeyindex.h"
#include "tsl/bytes.h"
#include "tsl/result.h"
#include "tsl/status.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  // A one-column dictionary of the index's own key size and type.
  unsigned char h[76] = {};
  std::ifstream(argv[1], std::ios::binary).read(reinterpret_cast<char*>(h), sizeof h);
  const int32_t size = tsl::LoadLE32(h, 44);
  const int32_t type = tsl::LoadLE32(h, 48);
  TDICT* d = nullptr;
  TSL_CreateDict(&d, nullptr, 1, 1, 1);
  tsl::Store32(d, 12, 1);
  TSL_SetDictCol(tsl::DictColumn(d, 0), type, 0, 0, size, size, 0, 0, 0, "Key", nullptr, 0);
  const TKEYFIELD field{TKEYFIELD_COLUMN, 0, 1, 1};
  TKEYINDEX* ki = TKEYINDEX_Open(&field, d, argv[1]);
  if (ki == nullptr || TKEYINDEX_Lock(ki, 0) != 0) {
    TSL_STATUS s{};
    TSL_GetLastStatus(&s);
    std::printf("failed %s\n", s.text);
    std::fflush(stdout);
    return 1;
  }
  std::printf("locked\n");
  std::fflush(stdout);
  char buf[64];
  while (read(0, buf, sizeof buf) > 0) {
  }
  TKEYINDEX_Unlock(ki, 0, 0);
  TKEYINDEX_Close(ki);
  std::free(d);
  TSL_ResetStatus(1);
  return 0;
}

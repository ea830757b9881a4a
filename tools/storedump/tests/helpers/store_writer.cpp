// Appends records to an existing store, one after the other, for tests that export while
// it writes (and kill it):
//   storedump_test_writer <store path> <first record> <count, -1 without end> <progress file> <base time>
// Record r has the time base + r and three rows of the exporter tests' layout; after each
// record the progress file holds the number of records written.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "export_fixture.h"
#include "tsl/locks.h"

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  TSL_InitLocks();
  const std::string path = argv[1], progress = argv[4];
  const long first = std::atol(argv[2]), count = std::atol(argv[3]);
  const long base = std::atol(argv[5]);
  TSTORE* store = TSTORE_Open(path.c_str(), 2, nullptr);
  if (store == nullptr) return 3;
  for (long i = 0; count < 0 || i < count; ++i) {
    const long r = first + i;
    dumptest::Record rec{static_cast<int32_t>(base + r), {}};
    for (int j = 0; j < 3; ++j) {
      // Texts without separators: the test reads the lines back field by field.
      dumptest::Row row = dumptest::MakeRow(r, j);
      row.text = "row";
      rec.rows.push_back(row);
    }
    dumptest::ResultPtr res = dumptest::MakeResult(rec);
    if (TSTORE_WriteResult(store, res.get()) != 0) return 4;
    const std::string tmp = progress + ".tmp";
    if (FILE* f = std::fopen(tmp.c_str(), "w")) {
      std::fprintf(f, "%ld\n", i + 1);
      std::fclose(f);
      std::rename(tmp.c_str(), progress.c_str());
    }
  }
  return TSTORE_Close(store) == 0 ? 0 : 5;
}

#pragma once
// What the library's tests share: a private folder, databases made from text and read back
// with the real configuration tool, and the message boxes the library showed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testkit/host_tools.h"
#include "testkit/run_program.h"
#include "testkit/ui_recorder.h"
#include "tsetup.h"

namespace tsetup_test {

namespace fs = std::filesystem;

inline std::string Cfgtool() { return std::string(VZK_TEST_BIN_DIR) + "/../root/bin/cfgtool"; }

inline std::string ReadText(const std::string& path) { return testkit::ReadWholeFile(path); }

// A private folder, removed with everything in it; dir / "name" is a path in it.
class TempDir : public testkit::TempDir {
 public:
  TempDir() : testkit::TempDir("tsetup_test") {}
  std::string operator/(const std::string& name) const { return path() + "/" + name; }
};

// A database that the configuration tool made from text (lines of the load format).
inline std::string MakeDb(const TempDir& dir, const std::string& name, const std::string& text) {
  const std::string load = dir / (name + ".txt");
  std::ofstream(load) << text;
  const std::string db = dir / name;
  const testkit::ProgramResult r = testkit::RunProgram({Cfgtool(), db, load});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return db;
}

// The entries below key (all of them when key is empty) as the tool unloads them.
inline std::string Unload(const std::string& db, const std::string& key = {}) {
  const std::string out = db + ".unload.txt";
  std::string option = "-unload=" + out + ",overwrite,hex";
  if (!key.empty()) option += "," + key;
  const testkit::ProgramResult r = testkit::RunProgram({Cfgtool(), db, option});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const std::string text = ReadText(out);
  fs::remove(out);
  return text;
}

// The tool's dump of every entry: "PARENT | NAME | TYPE | SIZE | VALUE" lines.
inline std::string Dump(const std::string& db) {
  const testkit::ProgramResult r = testkit::RunProgram({Cfgtool(), db}, 60000, "dump\nquit\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return r.out;
}

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace tsetup_test

#pragma once
// What the definition tests share: dictionaries made in memory, configuration databases
// loaded from load texts (the loader of lib/tsl), an entity of the type NUV, and the entries
// of an error list as "location|message" lines.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tsl/cfg.h"
#include "tsl/cfgtext.h"
#include "tsl/locks.h"
#include "tsl/result.h"
#include "vzkmon/entity.h"
#include "vzkmon/error.h"

namespace defs_test {

struct DictCol {
  std::string name;
  int32_t type;
  int32_t size;
  std::string label = {};
};

// A dictionary as agents send it: the header, then one 128-byte record per column.
inline std::vector<unsigned char> Dictionary(const std::vector<DictCol>& cols, const std::vector<int32_t>& keys) {
  std::vector<unsigned char> d(tsl::DictSize(static_cast<long>(cols.size())), 0);
  auto put = [&](size_t at, int32_t v) { std::memcpy(d.data() + at, &v, 4); };
  put(0, static_cast<int32_t>(cols.size()));
  put(4, 41);
  put(8, 42);
  put(12, 1);
  put(16, static_cast<int32_t>(keys.size()));
  for (size_t k = 0; k < keys.size() && k < 4; ++k) put(20 + 4 * k, keys[k]);
  int32_t offset = 0;
  for (size_t c = 0; c < cols.size(); ++c) {
    const size_t at = tsl::kDictHeaderSize + tsl::kDictColumnSize * c;
    put(at, cols[c].type);
    put(at + 4, 5);
    put(at + 8, 2);
    put(at + 12, cols[c].size);
    put(at + 16, 10 + static_cast<int32_t>(c));
    put(at + 20, 20);
    put(at + 24, 24);
    put(at + 28, offset);
    put(at + 32, 0);
    offset += cols[c].size;
    std::memcpy(d.data() + at + tsl::kColNameOffset, cols[c].name.data(), std::min<size_t>(cols[c].name.size(), 59));
    std::memcpy(d.data() + at + tsl::kColLabelOffset, cols[c].label.data(), std::min<size_t>(cols[c].label.size(), 31));
  }
  return d;
}

inline const TDICT* AsDict(const std::vector<unsigned char>& d) { return reinterpret_cast<const TDICT*>(d.data()); }

// An entity of the type NUV at the given version.
inline CTarnCEntity Entity(const std::string& version = "1.0") {
  CTarnCEntity e("QORT", "NUV", "HOST1", "HOST1", "NUV", version, "", "", "");
  return e;
}

inline std::vector<std::string> Lines(const CTarnCErrorArray& errors) {
  std::vector<std::string> out;
  for (int i = 0; i < errors.GetCount(); ++i) {
    const CTarnCError* e = errors.GetAt(i);
    out.push_back(e == nullptr ? "(none)" : e->GetLocation() + "|" + e->GetMessage());
  }
  return out;
}

// A private folder and databases loaded into it from load texts.
class CfgFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    char templ[] = "/tmp/vzkmon_defs_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Loads the text into a new database dir/<name>; its path.
  std::string Cfg(const std::string& text, const std::string& name = "defs.cfg") const {
    const std::string load = Path(name + ".txt");
    std::ofstream(load) << text;
    std::filesystem::remove(Path(name));
    HCFG h = TSL_CfgOpen(Path(name).c_str(), TSL_CFG_READWRITE);
    EXPECT_FALSE(TSL_CfgBadHandle(h));
    EXPECT_EQ(TSL_CfgLoadNoPrintfs(h, load.c_str()), 0) << text;
    TSL_CfgClose(h);
    return Path(name);
  }

  std::string dir_;
};

}  // namespace defs_test

namespace defs_test {

// How many descriptors of this process are open on the file (or its image file).
inline int OpenDescriptors(const std::string& file) {
  int n = 0;
  std::error_code ec;
  const std::string canonical = std::filesystem::weakly_canonical(file, ec).string();
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code rec;
    const std::string target = std::filesystem::read_symlink(e.path(), rec).string();
    if (!rec && (target == canonical || target.rfind(canonical + ".", 0) == 0)) ++n;
  }
  return n;
}

// Runs a load and checks that it left no descriptor of the database open; its result.
template <class F>
auto Closed(const std::string& cfg, F load) {
  const int before = OpenDescriptors(cfg);
  auto r = load();
  EXPECT_EQ(OpenDescriptors(cfg), before) << "a load left the database open";
  return r;
}

}  // namespace defs_test

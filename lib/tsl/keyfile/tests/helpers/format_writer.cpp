// Writes keyed files for the format reader test: a new file as created, and a file after
// random adds and deletes with the list of entries it must hold.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <unistd.h>

#include "tsl/keyfile/keyfile.h"

namespace {

// Produces test data for a reader of the format: new.kf, an empty keyed file, and ops.kf, a file
// after 40,000 random adds and deletes, with its expected entries in ops.txt. The main function
// applies each operation to the library and to a map, and stops through Fail as soon as a return
// code disagrees with the map. At the end it closes the file and lists the map, with keys and data
// passed through Hex, where an empty string becomes "-" so that no column goes missing.
std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string r;
  for (unsigned char c : s) {
    r += d[c >> 4];
    r += d[c & 15];
  }
  return r.empty() ? "-" : r;
}

// Returns the exit status 1, so main can report and leave in one statement; wrong usage exits with
// 2.
int Fail(const char* what, int rc) {
  std::fprintf(stderr, "format_writer: %s failed with %d\n", what, rc);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: format_writer DIR SEED\n");
    return 2;
  }
  const std::string dir = argv[1];
  const unsigned seed = unsigned(std::stoul(argv[2]));
  std::filesystem::create_directories(dir);
  const KINDEXDEF defs[] = {{1, 3, nullptr}, {2, 0, nullptr}, {3, 2, nullptr}, {4, 1, nullptr}, {0, 0, nullptr}};

  // A new file, as creation leaves it.
  {
    std::string live = dir + "/new_live.kf";
    // bcreate refuses a path that exists, so a file left by an earlier run has to go first.
    unlink(live.c_str());
    KFCB fcb;
    if (int rc = bcreate(&fcb, live.c_str(), 'E', 1, defs); rc != 0) return Fail("bcreate", rc);
    // The copy is taken while the handle is still open, so nothing that closing may write gets
    // into new.kf.
    std::filesystem::copy_file(live, dir + "/new.kf", std::filesystem::copy_options::overwrite_existing);
    mclose(&fcb);
    unlink(live.c_str());
  }

  // Random adds and deletes; the expected entries are written beside the file.
  std::string path = dir + "/ops.kf";
  unlink(path.c_str());
  KFCB fcb;
  if (int rc = bcreate(&fcb, path.c_str(), 'E', 1, defs); rc != 0) return Fail("bcreate", rc);
  csetfile(&fcb, 0);
  std::mt19937 rng(seed);
  auto num = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  using Id = std::tuple<int, std::string, int32_t>;
  // Index 4 is case-blind: the map holds its keys folded, with the stored key beside the data.
  std::map<Id, std::pair<std::string, std::string>> expect;
  auto fold = [](int index, std::string k) {
    if (index == 4)
      for (char& c : k)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return k;
  };
  for (int step = 0; step < 40000; ++step) {
    int index = num(1, 4);
    std::string key;
    if (index == 1) {
      int32_t v = num(-100000, 100000);
      key.assign(reinterpret_cast<const char*>(&v), 4);
    } else if (index == 3) {
      // The key is a length byte and then that many bytes of any value, zeros included, so its end
      // is known from the count alone.
      int n = num(0, 20);
      key = std::string(1, char(n));
      for (int i = 0; i < n; ++i) key += char(num(0, 255));
    } else {
      int n = num(0, 30);
      // The range from 'A' to 'z' also covers the six signs between 'Z' and 'a'. An underscore
      // sorts before letters folded to lower case but after letters folded to upper case, so the
      // direction of folding matters.
      for (int i = 0; i < n; ++i) key += char(num('A', 'z'));
      key += '\0';
    }
    // Six possible pointers give equal keys both outcomes: a different pointer is accepted, and
    // the same one must be refused.
    int32_t rec = num(-2, 3);
    Id id{index, fold(index, key), rec};
    if (num(0, 99) < 75) {
      // One entry in ten gets 300 to 3,000 bytes, more than one piece can hold; the others stay at
      // 40 or less.
      int len = num(0, 9) == 0 ? num(300, 3000) : num(0, 40);
      std::string data;
      for (int i = 0; i < len; ++i) data += char(num(0, 255));
      int rc = cdupadd(&fcb, index, key.data(), rec, data.data(), int32_t(data.size()));
      bool had = expect.count(id) != 0;
      if (rc != (had ? -1 : 0)) return Fail("cdupadd", rc);
      // A refused add leaves the map alone, so the first data and the first spelling of a
      // case-blind key remain expected.
      if (rc == 0) expect[id] = {key, data};
    } else if (!expect.empty()) {
      auto it = expect.begin();
      std::advance(it, num(0, int(expect.size()) - 1));
      const int ix = std::get<0>(it->first);
      const int32_t r = std::get<2>(it->first);
      // This refers into the map's own entry, so the erase has to come after cdelete has used the
      // key.
      const std::string& k = it->second.first;
      if (int rc = cdelete(&fcb, ix, k.data(), r); rc != 0) return Fail("cdelete", rc);
      expect.erase(it);
    }
  }
  if (int rc = mclose(&fcb); rc != 0) return Fail("mclose", rc);
  FILE* out = std::fopen((dir + "/ops.txt").c_str(), "w");
  if (out == nullptr) return Fail("fopen", -1);
  // Lines follow the map's order. For index 1 that is the order of the raw key bytes, not of the
  // numbers, so it need not match the order in the file.
  for (const auto& [id, stored] : expect) {
    const int ix = std::get<0>(id);
    const int32_t r = std::get<2>(id);
    const auto& [k, data] = stored;
    // Strings are listed without their terminating zero.
    std::string shown = (ix == 2 || ix == 4) ? k.substr(0, k.size() - 1) : k;
    std::fprintf(out, "%d %s %d %s\n", ix, Hex(shown).c_str(), r, Hex(data).c_str());
  }
  std::fclose(out);
  return 0;
}

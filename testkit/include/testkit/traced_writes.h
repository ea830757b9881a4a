// The pwrite64 calls of a process run under `strace -y`, in the order it made them, for
// tests that kill a writer at a chosen write and check what the file holds afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testkit {

struct TracedWrite {
  std::string file;  // the file's name
  long len = 0, off = 0;
  bool cut = false;  // the call the process was killed at (it never ran)
};

// Lines as strace prints them: 123 pwrite64(3</dir/x.cfg>, ""..., 16384, 1024) = 16384, the
// result "?" for the call the process was killed at.
inline std::vector<TracedWrite> TracedWrites(const std::filesystem::path& trace) {
  std::vector<TracedWrite> out;
  std::ifstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    const size_t call = line.find("pwrite64("), lt = line.find('<', call), gt = line.find('>', lt);
    const size_t close = line.rfind(')'), eq = line.find('=', close);
    if (call == std::string::npos || lt == std::string::npos || gt == std::string::npos || close == std::string::npos ||
        eq == std::string::npos)
      continue;
    const size_t offAt = line.rfind(", ", close), lenAt = line.rfind(", ", offAt - 1);
    TracedWrite w;
    w.file = std::filesystem::path(line.substr(lt + 1, gt - lt - 1)).filename().string();
    w.len = std::stol(line.substr(lenAt + 2, offAt - lenAt - 2));
    w.off = std::stol(line.substr(offAt + 2, close - offAt - 2));
    w.cut = line.find('?', eq) != std::string::npos;
    out.push_back(w);
  }
  return out;
}

}  // namespace testkit

#pragma once
// Tables made from the host's own tools, one snapshot per round, as scripts of the test
// agent's collections (agent_collection.h): rows change, come and go between rounds (every ps
// run is a new process), and the cells are the texts the tool printed.
//
//   PsTable(n)    ps -eo pid,ppid,user,comm,rss   PID:LONG PPID:LONG USER:STRING:32
//                                                 COMM:STRING:64 RSS:ULONG, keys PID
//   PsTreeTable(n) ps -eo pid,user,ppid,stat,comm  PID:LONG USER:STRING:32 PPID:LONG
//                                                 STAT:STRING:8 COMM:STRING:64, keys PID
//   FreeTable(n)  free -b                         NAME:STRING:8 TOTAL:DOUBLE USED:DOUBLE
//                                                 FREE:DOUBLE, keys NAME ("Mem:", "Swap:")
//   DfTable(n)    df -k                           FILESYSTEM:STRING:64 BLOCKS:DOUBLE
//                                                 USED:DOUBLE AVAILABLE:DOUBLE USE:STRING:8
//                                                 MOUNTED:STRING:128, keys FILESYSTEM
//
// Rows with a double quote in a cell, which a script cannot carry, are left out.
#include <sstream>
#include <string>
#include <vector>

#include "testkit/run_program.h"

namespace testkit {

struct HostTable {
  std::string columns;  // the script's columns and keys lines
  std::vector<std::vector<std::vector<std::string>>> rounds;

  // The whole script: the columns, then each snapshot as a round.
  std::string Script(const std::string& head = {}) const {
    std::string s = head + columns;
    for (const auto& round : rounds) {
      s += "round\n";
      for (const auto& row : round) {
        for (size_t i = 0; i < row.size(); ++i) s += (i ? " \"" : "\"") + row[i] + "\"";
        s += "\n";
      }
    }
    return s;
  }
};

namespace host_tables_detail {

inline std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The first n blank-separated fields, and the rest of the line (trimmed) as one more.
inline std::vector<std::string> Fields(const std::string& line, size_t n) {
  std::vector<std::string> out;
  size_t p = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t b = line.find_first_not_of(' ', p);
    if (b == std::string::npos) return {};
    const size_t e = std::min(line.find(' ', b), line.size());
    out.push_back(line.substr(b, e - b));
    p = e;
  }
  const size_t b = line.find_first_not_of(' ', p);
  const size_t e = line.find_last_not_of(' ');
  out.push_back(b == std::string::npos ? std::string() : line.substr(b, e - b + 1));
  return out;
}

template <class RowOf>
HostTable Snapshots(const std::vector<std::string>& argv, const std::string& columns, int n, RowOf rowOf) {
  HostTable t;
  t.columns = columns;
  for (int i = 0; i < n; ++i) {
    const ProgramResult r = RunProgram(argv);
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(r.out);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::vector<std::string> row = rowOf(line);
      bool quote = row.empty();
      for (const std::string& c : row) quote = quote || c.find('"') != std::string::npos;
      if (!quote) rows.push_back(row);
    }
    t.rounds.push_back(rows);
  }
  return t;
}

}  // namespace host_tables_detail

inline HostTable PsTable(int snapshots) {
  using namespace host_tables_detail;
  return Snapshots({"ps", "-eo", "pid,ppid,user,comm,rss"},
                   "columns PID:LONG PPID:LONG USER:STRING:32 COMM:STRING:64 RSS:ULONG\nkeys PID\n", snapshots,
                   [](const std::string& line) {
                     // pid, ppid and user, the command (which may hold blanks), the size last
                     std::vector<std::string> f = Fields(line, 3);
                     if (f.size() != 4) return std::vector<std::string>{};
                     const size_t cut = f[3].find_last_of(' ');
                     if (cut == std::string::npos) return std::vector<std::string>{};
                     const std::string comm = f[3].substr(0, f[3].find_last_not_of(' ', cut) + 1);
                     return std::vector<std::string>{f[0], f[1], f[2], comm, f[3].substr(cut + 1)};
                   });
}

inline HostTable PsTreeTable(int snapshots) {
  using namespace host_tables_detail;
  return Snapshots({"ps", "-eo", "pid,user,ppid,stat,comm"},
                   "columns PID:LONG USER:STRING:32 PPID:LONG STAT:STRING:8 COMM:STRING:64\nkeys PID\n", snapshots,
                   [](const std::string& line) {
                     std::vector<std::string> f = Fields(line, 4);  // the command may hold blanks
                     return f.size() == 5 && !f[4].empty() ? f : std::vector<std::string>{};
                   });
}

inline HostTable FreeTable(int snapshots) {
  using namespace host_tables_detail;
  return Snapshots({"free", "-b"}, "columns NAME:STRING:8 TOTAL:DOUBLE USED:DOUBLE FREE:DOUBLE\nkeys NAME\n", snapshots,
                   [](const std::string& line) {
                     std::vector<std::string> w = Words(line);
                     if (w.size() < 4) return std::vector<std::string>{};
                     w.resize(4);
                     return w;
                   });
}

inline HostTable DfTable(int snapshots) {
  using namespace host_tables_detail;
  return Snapshots({"df", "-k"},
                   "columns FILESYSTEM:STRING:64 BLOCKS:DOUBLE USED:DOUBLE AVAILABLE:DOUBLE USE:STRING:8 "
                   "MOUNTED:STRING:128\nkeys FILESYSTEM\n",
                   snapshots, [](const std::string& line) {
                     std::vector<std::string> f = Fields(line, 5);
                     return f.size() == 6 ? f : std::vector<std::string>{};
                   });
}

}  // namespace testkit

/*
 * Reads the text dump left by the crash handler, finds module, function and source line for each
 * frame, and formats the result as a report file or a stack list. ReadCrashDump splits the dump
 * into its parts, and ResolveCrashFrames matches the addresses with the memory map and asks
 * addr2line once per module. MakeFrameRecord turns the answers into ready-made text fields, which
 * the report, export and clipboard functions only join. Frames that cannot be resolved stay in the
 * list with placeholder text.
 */
#include "vzkmon/crash_report.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "vzk/os/process.h"

namespace {

constexpr long kAddr2lineTimeoutMs = 20000;

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  // Longer text is cut to 1023 characters, which also bounds very long function names.
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  return buf;
}

struct Mapping {
  uintptr_t start = 0, end = 0, offset = 0;
  std::string path;
};

std::vector<Mapping> ReadMaps(const std::string& maps) {
  std::vector<Mapping> out;
  std::istringstream in(maps);
  std::string line;
  while (std::getline(in, line)) {
    unsigned long long start, end, offset;
    char perms[8];
    int pathAt = 0;
    // "1000-3000 r-xp 2000 08:01 77 /lib/x.so" yields start, end, permissions and offset, which
    // makes the four conversions counted. %n is not counted; it records where the path begins, so
    // a path with blanks is kept whole.
    if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %*s %*s %n", &start, &end, perms, &offset, &pathAt) < 4) continue;
    Mapping m{static_cast<uintptr_t>(start), static_cast<uintptr_t>(end), static_cast<uintptr_t>(offset), ""};
    if (pathAt > 0 && static_cast<size_t>(pathAt) < line.size()) m.path = line.substr(static_cast<size_t>(pathAt));
    out.push_back(std::move(m));
  }
  return out;
}

// A fixed-address executable is resolved by its absolute addresses, anything else (a
// position-independent program, a shared library) relative to where it was loaded.
bool FixedAddress(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char h[18] = {};
  if (!in.read(reinterpret_cast<char*>(h), sizeof h) || std::memcmp(h, "\x7f" "ELF", 4) != 0) return false;
  // Byte 5 of an ELF header tells the byte order (2 is big-endian) and bytes 16 and 17 hold the
  // file type, so 02 00 in a little-endian file reads as 2. A file that can't be read counts as
  // not fixed.
  const int type = h[5] == 2 ? (h[16] << 8 | h[17]) : (h[16] | h[17] << 8);
  return type == 2;  // ET_EXEC
}

// "module(symbol+0x1f) [0x...]" gives the displacement from the symbol.
long SymbolOffset(const std::string& symbol) {
  const size_t open = symbol.find('(');
  const size_t plus = symbol.find('+', open == std::string::npos ? 0 : open);
  const size_t close = symbol.find(')', plus == std::string::npos ? 0 : plus);
  // "prog(main+0x1f)" gives 31. "prog(+0x1f)" gives 0, because that number counts from the module
  // and not from a symbol.
  if (open == std::string::npos || plus == std::string::npos || close == std::string::npos || plus == open + 1)
    return 0;
  return std::strtol(symbol.substr(plus + 1, close - plus - 1).c_str(), nullptr, 16);
}

// Runs addr2line on one module's addresses: function and "file:line" per address.
std::vector<std::pair<std::string, std::string>> Addr2line(const std::string& module,
                                                           const std::vector<uintptr_t>& addresses) {
  std::vector<std::pair<std::string, std::string>> out;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return out;
  vzk::os::SpawnSpec spec;
  spec.argv = {"addr2line", "-f", "-C", "-e", module};
  for (uintptr_t a : addresses) spec.argv.push_back(Printf("0x%llx", static_cast<unsigned long long>(a)));
  spec.stdoutFd = pipeFds[1];
  spec.detach = true;
  vzk::os::Process child;
  const int rc = vzk::os::Spawn(spec, child);
  // The parent's copy of the write end must be closed, or the read loop would not see the end of
  // the output when the child exits.
  close(pipeFds[1]);
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAddr2lineTimeoutMs);
  while (rc == 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // One deadline covers the whole output, so the remaining time is worked out again on every
    // round; a poll that times out or is interrupted comes back to this test.
    if (left.count() <= 0) break;
    pollfd p{pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(pipeFds[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  if (rc == 0 && child.Wait(2000) != 0) {
    child.Signal(SIGKILL);
    child.Wait(-1);
  }
  std::istringstream in(text);
  std::string fn, where;
  while (std::getline(in, fn) && std::getline(in, where)) out.emplace_back(fn, where);
  return out;
}

}  // namespace

// One list shared by the whole process; RemoveCrashFilter empties it.
CrashFrameList& CrashFrames() {
  static CrashFrameList frames;
  return frames;
}

StackFrameRecord MakeFrameRecord(const std::string& function, long offset, const std::string& module,
                                 const int64_t parameters[4], const std::string& sourceFile, long line) {
  StackFrameRecord r;
  // The padding to 30 and 14 characters is what lines up the columns when StackListLine joins the
  // fields. A longer name is not cut here and pushes the rest to the right.
  r.function = Printf("%-30s", function.empty() ? "-no symbol" : function.c_str());
  r.offset = Printf(" %-14ld", offset);
  r.module = module;
  for (int i = 0; i < 4; ++i) {
    // A null array counts as four zeros. A value of 31 prints as "0x1f  ( 31 )".
    const int64_t v = parameters != nullptr ? parameters[i] : 0;
    r.parameter[i] = Printf("Parameter[ %d ] 0x%llx  ( %lld )", i, static_cast<unsigned long long>(v),
                            static_cast<long long>(v));
  }
  r.sourceFile = sourceFile.empty() ? "NOT found" : sourceFile;
  r.line = Printf("%ld", sourceFile.empty() ? 0L : line);
  return r;
}

bool ReadCrashDump(const std::string& path, CrashDump* dump) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  // On a null target, an unreadable file or a different first line, the caller's dump is left
  // untouched.
  if (dump == nullptr || !std::getline(in, line) || line != "VZKCRASH 1") return false;
  *dump = CrashDump();
  enum { kHead, kSymbols, kMaps } part = kHead;
  while (std::getline(in, line)) {
    // The map is the last part, so this test comes first and nothing in it is taken for a heading.
    if (part == kMaps) {
      dump->maps += line + "\n";
    } else if (line == "symbols") {
      part = kSymbols;
    } else if (line == "maps") {
      part = kMaps;
    } else if (part == kSymbols) {
      dump->symbols.push_back(line);
    } else if (line.rfind("signal ", 0) == 0) {
      dump->signal = static_cast<int>(std::strtol(line.c_str() + 7, nullptr, 16));
    } else if (line.rfind("frame ", 0) == 0 && dump->frames.size() < static_cast<size_t>(kMaxCrashFrames)) {
      dump->frames.push_back(static_cast<uintptr_t>(std::strtoull(line.c_str() + 6, nullptr, 16)));
    }
  }
  return true;
}

CrashFrameList ResolveCrashFrames(const CrashDump& dump) {
  const std::vector<Mapping> maps = ReadMaps(dump.maps);
  struct Where {
    std::string module;
    uintptr_t lookup = 0;  // the address addr2line is given
  };
  std::vector<Where> where(dump.frames.size());
  std::map<std::string, std::vector<size_t>> byModule;
  for (size_t i = 0; i < dump.frames.size(); ++i) {
    // A return address points after its call: the call's line is one byte before.
    const uintptr_t a = dump.frames[i] - (i > 0 && dump.frames[i] > 0 ? 1 : 0);
    // Only mappings with an absolute path can be looked up. An address in anonymous memory or in
    // an entry such as [vdso] keeps an empty module name.
    for (const Mapping& m : maps) {
      if (a < m.start || a >= m.end || m.path.empty() || m.path[0] != '/') continue;
      // The module's load address: its lowest mapping of file offset 0 (maps are sorted).
      uintptr_t base = m.start - m.offset;
      // With a load address of 0x7f0000000000, the return address 0x7f0000002345 is looked up as
      // 0x2344: one byte back, then relative to the base.
      for (const Mapping& o : maps) {
        if (o.path == m.path && o.offset == 0) {
          base = o.start;
          break;
        }
      }
      where[i].module = m.path;
      where[i].lookup = FixedAddress(m.path) ? a : a - base;
      // Grouping by module lets one addr2line run serve all its frames; the indexes lead the
      // answers back to their places in the stack.
      byModule[m.path].push_back(i);
      break;
    }
  }
  std::vector<std::pair<std::string, std::string>> found(dump.frames.size());
  for (const auto& [module, indexes] : byModule) {
    std::vector<uintptr_t> addresses;
    for (size_t i : indexes) addresses.push_back(where[i].lookup);
    const auto lines = Addr2line(module, addresses);
    // After a timeout or a failed start there are fewer answers than addresses, and the frames
    // left over keep empty strings.
    for (size_t k = 0; k < indexes.size() && k < lines.size(); ++k) found[indexes[k]] = lines[k];
  }
  CrashFrameList frames;
  const int64_t none[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < dump.frames.size(); ++i) {
    std::string fn = found[i].first == "??" ? "" : found[i].first;
    std::string file;
    long line = 0;
    const std::string& loc = found[i].second;
    // The last colon is the one before the line number, but addr2line may add a note: "a.cpp:42
    // (discriminator 3)" is searched only up to " (" and gives "a.cpp" and 42.
    const size_t colon = loc.rfind(':', loc.find(" ("));
    if (colon != std::string::npos && loc.compare(0, 2, "??") != 0) {
      file = loc.substr(0, colon);
      line = std::strtol(loc.c_str() + colon + 1, nullptr, 10);
    }
    // The handler writes symbols in the same order as frames, so one index serves both.
    const long offset = i < dump.symbols.size() ? SymbolOffset(dump.symbols[i]) : 0;
    frames.push_back(std::make_unique<StackFrameRecord>(MakeFrameRecord(fn, offset, where[i].module, none, file, line)));
  }
  return frames;
}

std::string CrashReportName(std::time_t when) {
  std::tm t{};
  gmtime_r(&when, &t);
  // The time is UTC and the numbers are not padded: month 3, day 5, 7:09 ends in "_3_5_7_9.txt".
  // Reports from the same minute share a name, and the later one replaces the earlier.
  return Printf("zelko_%d_%d_%d_%d_%d.txt", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
}

// Puts '\r' before every '\n', as a Windows text-mode stream does, without looking at the
// character before it: "\r\n" becomes "\r\r\n".
std::string TextModeBytes(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string CrashReportBytes(const CrashFrameList& frames) {
  std::string text = "Function                   \t\tBinaryModule   \t\tSource    \tLine  \n";
  text += std::string(86, '-') + "\n";
  for (const auto& r : frames) {
    text += r->function + "\t" + r->module + "\t\t" + r->sourceFile + "\t\t" + r->line + "\r\n\n";
    for (const auto& p : r->parameter) text += p + "\r\n";
    text += "\r\n\n";
  }
  return TextModeBytes(text);
}

std::string WriteCrashReport(const std::string& folder, std::time_t when, const CrashFrameList& frames) {
  const std::string dir = folder.empty() ? std::string(".") : folder;
  const std::string path = dir + "/" + CrashReportName(when);
  // Written aside and renamed over: a report is there whole or not at all.
  const std::string aside = dir + "/." + CrashReportName(when) + ".tmp";
  {
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    if (!out) return "";
    out << CrashReportBytes(frames);
    // A full disk may show only when the buffered bytes are written, so the stream is flushed
    // before it is tested.
    out.flush();
    if (!out) {
      unlink(aside.c_str());
      return "";
    }
  }
  if (rename(aside.c_str(), path.c_str()) != 0) {
    unlink(aside.c_str());
    return "";
  }
  return path;
}

std::string StackListHeader() {
  return "Function                       Offset        Module                   ";
}

std::string StackListSeparator() { return std::string(70, '='); }

std::string StackListLine(const StackFrameRecord& r) { return r.function + r.offset + r.module; }

std::string StackListExportBytes(const CrashFrameList& frames) {
  std::string text = StackListHeader() + "\n" + StackListSeparator() + "\n";
  for (const auto& r : frames) text += StackListLine(*r) + "\n";
  return TextModeBytes(text);
}

// Unlike the export, this starts with an empty line and keeps bare '\n' line ends.
std::string StackListClipboardText(const CrashFrameList& frames) {
  std::string text = "\n" + StackListHeader() + "\n" + StackListSeparator() + "\n";
  for (const auto& r : frames) text += StackListLine(*r) + "\n";
  return text;
}

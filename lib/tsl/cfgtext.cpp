// Load and unload text, hex BLOB blocks, dump and tree print-outs.
#include "tsl/cfgtext.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cfg_internal.h"
#include "tsl/bytes.h"
#include "tsl/status.h"
#include "tsl/strings.h"
#include "tsl/times.h"

using namespace tsl::cfg;

namespace {

constexpr long kLineMax = TSL_CFG_LINE_SIZE - 1;
constexpr int kIncludeDepthMax = 16;

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

void Say(long quiet, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Say(long quiet, const char* fmt, ...) {
  if (quiet) return;
  va_list ap;
  va_start(ap, fmt);
  std::vprintf(fmt, ap);
  va_end(ap);
}

const char* TypeWord(long type) {
  switch (type) {
    case T_LONG: return "LONG";
    case T_DOUBLE: return "DOUBLE";
    case T_UCHAR: return "UCHAR";
    case T_STRING: return "STRING";
    case T_BLOB: return "BLOB";
    case T_KEY: return "KEY";
    default: return nullptr;
  }
}

// The type a word names, in any case, with or without "T_"; -1 for none.
long TypeFromWord(std::string_view w) {
  auto same = [](std::string_view a, std::string_view upper) {
    if (a.size() != upper.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(a[i])) != upper[i]) return false;
    return true;
  };
  if (w.size() >= 2 && same(w.substr(0, 2), "T_")) w.remove_prefix(2);
  for (long t : {T_LONG, T_DOUBLE, T_UCHAR, T_STRING, T_BLOB, T_KEY}) {
    if (same(w, TypeWord(t))) return t;
  }
  return -1;
}

int32_t LongValue(const TCFG* h) { return tsl::LoadLE32(h->value.data()); }

double DoubleValue(const TCFG* h) {
  double v;
  std::memcpy(&v, h->value.data(), 8);
  return TSL_BigEndian() ? TSL_EndSwap8(v) : v;
}

// The shortest text that reads back as the same double.
std::string DoubleText(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string StoredString(const TCFG* h) {
  size_t n = static_cast<size_t>(h->size);
  const char* s = reinterpret_cast<const char*>(h->value.data());
  return std::string(s, strnlen(s, n));
}

// Walks index 1 from the first entry; fn returns false to stop. 0, or the read's code.
template <class Fn>
int WalkAll(HCFG h, Fn fn) {
  int rc = dseq(&h->fcb, 1, 3);
  while (rc == 0) {
    rc = ReadCurrent(h);
    if (rc != 0) return rc;
    if (!fn()) return 0;
    rc = dseq(&h->fcb, 1, 1);
  }
  return rc == -1 ? 0 : rc;
}

// Why an entry cannot be written as a line that loads back the same, or nullptr.
const char* Unwritable(const TCFG* h, std::string& valueText) {
  std::string parent = h->parent, name = h->name;
  if (parent.find(',') != std::string::npos || parent.find_first_of("\r\n") != std::string::npos ||
      (!parent.empty() && (parent[0] == '\t' || parent[0] == ';' || parent[0] == '#' || parent[0] == ' ')))
    return "its parent path cannot be written in a load line";
  if (name.empty() || name.find_first_of(", \t\r\n") != std::string::npos || name.back() == '\\')
    return "its name cannot be written in a load line";
  if (h->type == T_STRING) {
    std::string s = StoredString(h);
    if (s.find_first_of("\r\n") != std::string::npos) return "its string holds a line end";
    if (!s.empty() && s.back() == '\\') return "its string ends in a backslash";
    if (!s.empty() && (s[0] == ' ' || s[0] == ',' || s[0] == '\t')) return "its string begins with a blank or comma";
    if (s.size() + 1 < static_cast<size_t>(h->size)) return "its string holds a NUL byte";
  }
  if (h->type == T_UCHAR && static_cast<long>(valueText.size()) + 500 > kLineMax) return "its UCHAR value is too long for one line";
  return nullptr;
}

}  // namespace

int TSL_OutputBLOBHex(const unsigned char* data, long count, char*, FILE* file, long) {
  if (!file || (!data && count > 0)) return 0;
  for (long i = 1; i <= count; ++i) {
    if (i % 8 == 1) std::fputs("\n\t", file);
    unsigned b = data[i - 1];
    if (b == 0)
      std::fputs("0X00", file);
    else
      std::fprintf(file, "%0#4X", b);
    if (i != count) std::fputs(",  ", file);
  }
  return 0;
}

static bool ReadPhysical(FILE* f, std::string& line) {
  // getline finds the line end a stream buffer at a time; its buffer is kept per thread.
  struct LineBuffer {
    char* p = nullptr;
    size_t cap = 0;
    ~LineBuffer() { std::free(p); }
  };
  thread_local LineBuffer buf;
  const ssize_t n = ::getline(&buf.p, &buf.cap, f);
  if (n < 0) {
    line.clear();
    return false;
  }
  // The entry calls take C strings, so a line ends at a NUL byte as it would for them: a
  // path cut short there would name another key than the one the line shows.
  size_t len = ::strnlen(buf.p, static_cast<size_t>(n));
  if (len > 0 && buf.p[len - 1] == '\n') --len;
  if (len > 0 && buf.p[len - 1] == '\r') --len;
  line.assign(buf.p, len);
  return true;
}

int TSL_InputBLOBHex(const char* valueText, long* sizeOut, char* lineBuffer, FILE* file, long quiet,
                     unsigned char* out) {
  if (!valueText || !sizeOut || !lineBuffer || !file || !out) {
    Say(quiet, "Error: Invalid pointer(s) passed to BLOB input routine!\n");
    return -1;
  }
  if (!std::strstr(valueText, "-BLOBDATA")) {
    Say(quiet, "Error: -BLOBDATA omitted from data passed to BLOB input routine!\n");
    return -1;
  }
  if (!std::strstr(valueText, "FORMAT=HEX")) {
    Say(quiet, "Error: FORMAT=HEX omitted from data passed to BLOB input routine!\n");
    return -1;
  }
  const char* sz = std::strstr(valueText, "SIZE=");
  long size = sz ? std::strtol(sz + 5, nullptr, 10) : 0;
  if (!sz || size <= 0 || size > TSL_CFG_MAXVALUE) {
    Say(quiet, "Error: Invalid SIZE= passed to BLOB input routine!\n");
    return -1;
  }
  std::string line;
  if (!ReadPhysical(file, line) || line != "BLOBDATA") {
    Say(quiet, "Error: Missing BLOBDATA record found within BLOB input routine!\n");
    return -1;
  }
  if (!ReadPhysical(file, line) || line != "BEGIN") {
    Say(quiet, "Error: Missing BEGIN record found within BLOB input routine!\n");
    return -1;
  }
  long got = 0;
  while (got < size) {
    if (!ReadPhysical(file, line)) {
      Say(quiet, "Error: Reading record within BLOB input routine!\n");
      return -1;
    }
    std::snprintf(lineBuffer, static_cast<size_t>(TSL_CFG_LINE_SIZE), "%s", line.c_str());
    size_t pos = 0;
    while (pos < line.size()) {
      size_t end = line.find_first_of("\t ,", pos);
      if (end == std::string::npos) end = line.size();
      std::string tok = line.substr(pos, end - pos);
      pos = end + 1;
      if (tok.find("0X") == std::string::npos && tok.find("0x") == std::string::npos) continue;
      if (got >= size) {
        Say(quiet, "Error: Size specified inconstitent with BLOBDATA within BLOB input routine!\n");
        return -1;
      }
      out[got++] = static_cast<unsigned char>(std::strtoul(tok.c_str(), nullptr, 0));
    }
  }
  if (!ReadPhysical(file, line) || line != "END") {
    Say(quiet, "Error: Missing END record found within BLOB input routine!\n");
    return -1;
  }
  *sizeOut = size;
  return 0;
}

int TSL_CfgUnloadEx(HCFG h, const char* fileIn, long append, long blobMode, long quiet, const char* keyIn) {
  if (TSL_CfgBadHandle(h)) {
    TSL_PushStatus(1000120, -1, 0, "Invalid HCFG passed!");
    return -1;
  }
  std::string file = (fileIn && *fileIn) ? fileIn : TSL_CFG_DEFAULT_UNLOAD;
  if (blobMode != 0 && blobMode != 1) {
    Say(quiet, "Error: Invalid BLOB output format!\n");
    return -1;
  }
  bool subtree = keyIn != nullptr;
  std::string key;
  std::string sideDir;  // folder of the side files of a subtree unload
  if (subtree) {
    if (*keyIn == 0) {
      Say(quiet, "No Key Value. Use TSL_CfgUnload for full unload!\n");
      return -1;
    }
    key = keyIn;
    size_t a = key.find_first_not_of(' '), b = key.find_last_not_of(' ');
    key = a == std::string::npos ? "" : key.substr(a, b - a + 1);
    if (!key.empty() && key[0] == '/') key.erase(0, 1);
    if (!key.empty() && key.back() == '/') key.pop_back();
    if (key.empty()) {
      Say(quiet, "Invalid Key!\n");
      return -1;
    }
    key = Upper(key);
    std::error_code ec;
    auto abs = std::filesystem::absolute(file, ec);
    if (ec) {
      Say(quiet, "Error splitting path into components!\n");
      return -1;
    }
    sideDir = abs.parent_path().string();
  }
  File out(std::fopen(file.c_str(), append ? "a+" : "w+"));
  if (!out) {
    Say(quiet, "Error on open of %s\n", file.c_str());
    return -1;
  }
  auto inKey = [&](const std::string& parent) {
    return parent.size() >= key.size() && parent.compare(0, key.size(), key) == 0 &&
           (parent.size() == key.size() || parent[key.size()] == '/');
  };
  // A subtree unload leaves KEY lines out, since the load makes ancestors again; a KEY
  // without children would be lost that way, so those are written.
  std::set<std::string> parents;
  if (subtree) {
    int rc = WalkAll(h, [&] {
      parents.insert(h->parent);
      return true;
    });
    if (rc != 0) {
      Say(quiet, "Error on read!\n");
      TSL_PushStatus(1000140, -1, 0, "Error (%d) reading the entries to unload", rc);
      return -1;
    }
  }
  int result = 0;
  long sideNo = 0;
  int rc = WalkAll(h, [&] {
    std::string parent = h->parent, name = h->name;
    if (subtree) {
      if (!inKey(parent)) return true;
      if (h->type == T_KEY && parents.count(ChildPath(parent, name))) return true;
    }
    const char* word = TypeWord(h->type);
    std::string value;
    switch (h->type) {
      case T_LONG: value = std::to_string(LongValue(h)); break;
      case T_DOUBLE: value = DoubleText(DoubleValue(h)); break;
      case T_STRING: value = StoredString(h); break;
      case T_UCHAR: {
        value = std::to_string(h->size) + ",";
        char b[4];
        for (int32_t i = 0; i < h->size; ++i) {
          std::snprintf(b, sizeof b, "%02X ", h->value[static_cast<size_t>(i)]);
          value += b;
        }
        break;
      }
      default: break;
    }
    if (const char* why = Unwritable(h, value)) {
      Say(quiet, "Error: entry %s/%s not unloaded: %s!\n", parent.c_str(), name.c_str(), why);
      // Left out and named, but the rest is still unloaded: the unload as a whole did what
      // could be done.
      TSL_PushStatus(1000130, -1, 0, "Entry %s/%s not unloaded: %s", parent, name, why);
      return true;
    }
    if (!word) {
      std::fprintf(out.get(), "%s,%s,UNKNOWN,\n", parent.c_str(), name.c_str());
      return true;
    }
    if (h->type == T_BLOB) {
      if (blobMode == 1) {
        std::fprintf(out.get(), "%s,%s,%s,-BLOBDATA FORMAT=HEX SIZE=%ld\n", parent.c_str(), name.c_str(), word,
                     static_cast<long>(h->size));
        std::fputs("BLOBDATA\nBEGIN", out.get());
        TSL_OutputBLOBHex(h->value.data(), h->size, nullptr, out.get(), quiet);
        std::fputs("\nEND\n", out.get());
        return true;
      }
      // Side file: the next number whose file does not exist, taken with O_EXCL so
      // that nothing already there is overwritten.
      int fd = -1;
      std::string side, shown;
      while (fd < 0 && ++sideNo <= 99998) {
        char nm[32];
        std::snprintf(nm, sizeof nm, "BLB%.5ld.BIN", sideNo);
        side = subtree ? (std::filesystem::path(sideDir) / nm).string() : std::string(nm);
        fd = open(side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
          Say(quiet, "Error: Unable to open file %s!\n", side.c_str());
          result = -1;
          return false;
        }
      }
      if (fd < 0) {
        Say(quiet, "Error: Unable to locate an unused BLBxxxxx.BIN file!\n");
        result = -1;
        return false;
      }
      ssize_t w = write(fd, h->value.data(), static_cast<size_t>(h->size));
      close(fd);
      if (w != h->size) {
        Say(quiet, "Blob %s: Bytes written:%ld, Bytes expected:%ld\n", side.c_str(), static_cast<long>(w),
            static_cast<long>(h->size));
        result = -1;
        return false;
      }
      std::fprintf(out.get(), "%s,%s,%s,%s\n", parent.c_str(), name.c_str(), word, side.c_str());
      return true;
    }
    std::fprintf(out.get(), "%s,%s,%s,%s\n", parent.c_str(), name.c_str(), word, value.c_str());
    return true;
  });
  if (rc != 0) {
    Say(quiet, "Error on read!\n");
    TSL_PushStatus(1000140, -1, 0, "Error (%d) reading the entries to unload", rc);
    result = -1;
  }
  if (std::fflush(out.get()) != 0 || std::ferror(out.get())) {
    Say(quiet, "Error writing %s\n", file.c_str());
    result = -1;
  }
  return result;
}

int TSL_CfgUnload(HCFG h, const char* f) { return TSL_CfgUnloadEx(h, f, 0, 0, 0, nullptr); }
int TSL_CfgUnloadKey(HCFG h, const char* f, const char* k) { return TSL_CfgUnloadEx(h, f, 0, 0, 0, k); }
int TSL_CfgUnloadKeyNoPrintfs(HCFG h, const char* f, const char* k) { return TSL_CfgUnloadEx(h, f, 0, 0, 1, k); }

namespace {

// The delimiters as a set of byte values: one test per character of a line.
struct DelimSet {
  constexpr explicit DelimSet(const char* delims) {
    for (; *delims != 0; ++delims) {
      const auto c = static_cast<unsigned char>(*delims);
      bits[c >> 6] |= uint64_t{1} << (c & 63);
    }
  }
  constexpr bool Has(char ch) const {
    const auto c = static_cast<unsigned char>(ch);
    return (bits[c >> 6] >> (c & 63)) & 1;
  }
  uint64_t bits[4] = {};
};
constexpr DelimSet kBlanks(" \t");
constexpr DelimSet kBlank(" ");
constexpr DelimSet kCommaBlank(", ");

size_t SkipDelims(std::string_view s, size_t pos, const DelimSet& set) {
  while (pos < s.size() && set.Has(s[pos])) ++pos;
  return pos;
}

size_t ToDelim(std::string_view s, size_t pos, const DelimSet& set) {
  while (pos < s.size() && !set.Has(s[pos])) ++pos;
  return pos;
}

// One token ended by one of delims, without skipping the delimiters after it.
std::string_view TokenView(std::string_view s, size_t& pos, const DelimSet& delims) {
  if (pos > s.size()) pos = s.size();
  pos = SkipDelims(s, pos, delims);
  size_t end = ToDelim(s, pos, delims);
  std::string_view t = s.substr(pos, end - pos);
  pos = end;
  return t;
}

// Skips delimiters, takes the token up to the next delimiter, and skips the delimiters
// after it.
std::string Token(std::string_view s, size_t& pos, const DelimSet& delims) {
  std::string t(TokenView(s, pos, delims));
  pos = SkipDelims(s, pos, delims);
  return t;
}

std::string TokenOnly(std::string_view s, size_t& pos, const DelimSet& delims) {
  return std::string(TokenView(s, pos, delims));
}

// A path of the text without empty parts ("A//B/" is "A/B", "//B" is "/B", which is "B"):
// the database makes an entry's keys part by part, so an empty part would give a key of no
// name, or keys made under another path than the entry's, and the unload would not load
// back the same. One leading "/" stays, as the database reads it ("/" alone is the root).
std::string WithoutEmptyParts(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path)
    if (c != '/' || out.empty() || out.back() != '/') out += c;
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

int LoadFile(HCFG h, const std::string& file, long quiet, int depth);

int LoadStream(HCFG h, FILE* in, const std::string& file, long quiet, int depth) {
  std::string P;  // current parent path of this file
  long lineNo = 0;
  std::string line, more;
  std::vector<unsigned char> value(static_cast<size_t>(TSL_CFG_MAXVALUE) + 1);
  std::unique_ptr<char[]> lineBuf(new char[TSL_CFG_LINE_SIZE]);
  for (;;) {
    if (!ReadPhysical(in, line)) return 0;
    ++lineNo;
    while (!line.empty() && line.back() == '\\' && static_cast<long>(line.size()) < kLineMax) {
      line.pop_back();
      if (!ReadPhysical(in, more)) break;
      ++lineNo;
      line += more;
    }
    if (static_cast<long>(line.size()) > kLineMax) {
      Say(quiet, "\nLine %ld longer than %ld characters, aborting\n", lineNo, kLineMax);
      TSL_PushStatus(1000110, -1, 0, "Line %ld of %s is too long!", lineNo, file);
      return -1;
    }
    size_t pos = 0;
    // Only a word beginning with '#' is looked at whole: entry lines are parsed below.
    pos = SkipDelims(line, 0, kBlanks);
    std::string_view first;
    if (pos < line.size() && line[pos] == '#') {
      first = TokenView(line, pos, kBlanks);
      pos = SkipDelims(line, pos, kBlanks);
    } else if (pos < line.size()) {
      first = std::string_view(line).substr(pos, 1);
    }
    if (first.empty() || first[0] == ';') {
      Say(quiet, "%s\n", line.c_str());
      continue;
    }
    Say(quiet, "Loading(%ld):%s\n", lineNo, line.c_str());
    if (first == "#include") {
      std::string inc = TokenOnly(line, pos, kBlank);
      // A relative name that is not found from the working folder is taken from the
      // folder of the including file.
      std::error_code ec;
      if (!inc.empty() && inc[0] != '/' && !std::filesystem::exists(inc, ec)) {
        auto beside = std::filesystem::path(file).parent_path() / inc;
        if (std::filesystem::exists(beside, ec)) inc = beside.string();
      }
      int rc = LoadFile(h, inc, quiet, depth + 1);
      if (rc < 0) {
        Say(quiet, "Error loading include file %s\n", inc.c_str());
        return rc;
      }
      Say(quiet, "include file %s loaded\n\n", inc.c_str());
      continue;
    }
    if (first == "#delete") {
      std::string parent = WithoutEmptyParts(Token(line, pos, kBlanks));
      std::string name = Token(line, pos, kBlanks);
      if (name.empty()) {
        auto slash = parent.rfind('/');
        if (slash == std::string::npos) {
          name = parent;
          parent.clear();
        } else {
          name = parent.substr(slash + 1);
          parent = parent.substr(0, slash);
        }
      }
      long rc = TSL_CfgDelete(h, parent.c_str(), name.c_str(), 1);
      if (rc >= 0)
        Say(quiet, "\n%s/%s deleted\n\n", parent.c_str(), name.c_str());
      else if (rc == -3)
        Say(quiet, "\n%s/%s not found, no delete performed\n\n", parent.c_str(), name.c_str());
      else
        Say(quiet, "\n\nERROR #%ld deleting %s/%s from config file\n\n", rc, parent.c_str(), name.c_str());
      continue;
    }
    // Entry line.
    size_t k = 0;
    while (k < line.size() && line[k] == '\t') ++k;
    if (k > 0) {
      size_t comps = P.empty() ? 0 : 1;
      size_t cut = std::string::npos;
      size_t seen = 0;
      for (size_t i = 0; i < P.size(); ++i) {
        if (P[i] == '/') {
          ++comps;
          if (++seen == k) cut = i;
        }
      }
      if (comps < k) {
        Say(quiet, "\nIndentation Error:  %s does not contain %ld levels, aborting\n", P.c_str(),
            static_cast<long>(k - comps));
        TSL_PushStatus(1000110, -1, 0, "Indentation error at line %ld of %s", lineNo, file);
        return -1;
      }
      if (cut != std::string::npos) P.erase(cut);
    }
    std::string_view rest = std::string_view(line).substr(k);
    size_t comma = rest.find(',');
    if (rest.empty() || rest[0] != ',') {
      std::string_view part = rest.substr(0, comma);
      if (k > 0) {
        P += '/';
        P.append(part);
      } else {
        P.assign(part);
      }
    } else if (k == 0) {
      P.clear();
    }
    if (comma == std::string_view::npos) continue;
    std::string_view body = rest.substr(comma + 1);
    if (body.find_first_not_of(" \t") == std::string_view::npos) continue;
    size_t bp = 0;
    std::string name = TokenOnly(body, bp, kCommaBlank);
    std::string_view word = TokenView(body, bp, kCommaBlank);
    size_t vstart = SkipDelims(body, bp, kCommaBlank);
    std::string vtext(body.substr(vstart));
    long type = TypeFromWord(word);
    if (type < 0) {
      Say(quiet, "Skip %ld: Unknown Type %.*s\n", lineNo, static_cast<int>(word.size()), word.data());
      continue;
    }
    long size = 0;
    const void* data = value.data();
    int32_t lv = 0;
    double dv = 0;
    switch (type) {
      case T_LONG:
        lv = static_cast<int32_t>(std::strtol(vtext.c_str(), nullptr, 10));
        data = &lv;
        size = 4;
        break;
      case T_DOUBLE:
        dv = std::strtod(vtext.c_str(), nullptr);
        data = &dv;
        size = 8;
        break;
      case T_STRING:
        size = static_cast<long>(vtext.size()) + 1;
        data = vtext.c_str();
        break;
      case T_UCHAR: {
        size_t up = 0;
        std::string count = TokenOnly(vtext, up, kCommaBlank);
        size = std::strtol(count.c_str(), nullptr, 10);
        if (up < vtext.size()) ++up;  // the comma after the count
        if (size < 0 || size > TSL_CFG_MAXVALUE) break;  // the write refuses it below
        std::fill(value.begin(), value.end(), 0);
        for (long i = 0; i < size; ++i) {
          std::string tok = Token(vtext, up, kBlank);
          if (tok.empty()) break;
          if (tok.size() > 2) tok.resize(2);
          value[static_cast<size_t>(i)] = static_cast<unsigned char>(std::strtoul(tok.c_str(), nullptr, 16));
        }
        break;
      }
      case T_BLOB: {
        if (vtext.empty()) {
          Say(quiet, "\nSkip %ld: Error with empty BLOB!\n", lineNo);
          continue;
        }
        if (vtext[0] == '-') {
          if (TSL_InputBLOBHex(vtext.c_str(), &size, lineBuf.get(), in, quiet, value.data()) != 0) {
            Say(quiet, "\nError reading BLOB!\n");
            TSL_PushStatus(1000110, -1, 0, "Bad BLOB block at line %ld of %s", lineNo, file);
            return -1;
          }
          break;
        }
        File bf(std::fopen(vtext.c_str(), "rb"));
        if (!bf) {
          Say(quiet, "\nSkip %ld: Error opening BLOB file '%s'!\n", lineNo, vtext.c_str());
          continue;
        }
        if (std::fseek(bf.get(), 0, SEEK_END) != 0) {
          Say(quiet, "\nERROR: fseek(SEEK_END); msg=%s\n", std::strerror(errno));
          continue;
        }
        long len = std::ftell(bf.get());
        if (std::fseek(bf.get(), 0, SEEK_SET) != 0 || len < 0) {
          Say(quiet, "\nERROR: fseek(SEEK_SET); msg=%s\n", std::strerror(errno));
          continue;
        }
        if (len > TSL_CFG_MAXVALUE) {
          size = len;  // the write refuses it with its own message
          break;
        }
        size_t got = std::fread(value.data(), 1, static_cast<size_t>(len), bf.get());
        if (static_cast<long>(got) != len) {
          Say(quiet, "\nRead Error? Read %ld, expected %ld!\n", static_cast<long>(got), len);
          continue;
        }
        size = len;
        break;
      }
      default: break;
    }
    long wrc = TSL_CfgWrite(h, WithoutEmptyParts(P).c_str(), name.c_str(), type, size, data);
    if (wrc < 0) {
      TSL_PushStatus(1000110, -1, 0, "Error(%ld) writing record!", wrc);
      return -1;
    }
    if (h->batch != nullptr) {
      int brc = h->batch->Tick();
      if (brc != 0) {
        TSL_PushStatus(1000110, -1, 0, "Error(%ld) writing record!", static_cast<long>(brc));
        return -1;
      }
    }
  }
}

int LoadFile(HCFG h, const std::string& file, long quiet, int depth) {
  if (depth > kIncludeDepthMax) {
    Say(quiet, "Error: includes nested deeper than %d levels at %s\n", kIncludeDepthMax, file.c_str());
    TSL_PushStatus(1000110, -1, 0, "Includes nested deeper than %d levels at %s", kIncludeDepthMax, file);
    return -1;
  }
  File in(std::fopen(file.c_str(), "r"));
  if (!in) {
    Say(quiet, "Error on open of %s\n", file.c_str());
    return -1;
  }
  return LoadStream(h, in.get(), file, quiet, depth);
}

}  // namespace

int TSL_CfgLoadEx(HCFG h, const char* file, long quiet) {
  if (TSL_CfgBadHandle(h)) {
    TSL_PushStatus(1000110, -1, 0, "Invalid HCFG passed!");
    return -1;
  }
  if (h->batch != nullptr) return LoadFile(h, (file && *file) ? file : TSL_CFG_DEFAULT_UNLOAD, quiet, 0);
  WriteBatch batch(h);
  int rc = LoadFile(h, (file && *file) ? file : TSL_CFG_DEFAULT_UNLOAD, quiet, 0);
  int erc = batch.End();
  if (erc != 0 && rc == 0) {
    TSL_PushStatus(1000110, -1, 0, "Error(%ld) writing record!", static_cast<long>(erc));
    return -1;
  }
  return rc;
}

int TSL_CfgLoad(HCFG h, const char* f) { return TSL_CfgLoadEx(h, f, 0); }
int TSL_CfgLoadNoPrintfs(HCFG h, const char* f) { return TSL_CfgLoadEx(h, f, 1); }

int TSL_CfgDump(HCFG h) {
  if (TSL_CfgBadHandle(h)) return 0;
  int rc = WalkAll(h, [&] {
    const char* word = TypeWord(h->type);
    std::string value;
    switch (h->type) {
      case T_LONG: value = std::to_string(LongValue(h)); break;
      case T_DOUBLE: {
        char b[64];
        std::snprintf(b, sizeof b, "%f", DoubleValue(h));
        value = b;
        break;
      }
      case T_UCHAR: {
        char b[4];
        for (int32_t i = 0; i < h->size; ++i) {
          std::snprintf(b, sizeof b, "%02X ", h->value[static_cast<size_t>(i)]);
          value += b;
        }
        break;
      }
      case T_STRING: value = StoredString(h).substr(0, 128); break;
      default: break;
    }
    std::printf("%s | %s | %s | %ld | %s \n", h->parent, h->name, word ? word : "UNKNOWN",
                static_cast<long>(h->size), value.c_str());
    return true;
  });
  if (rc != 0) std::printf("Error on read!\n");
  return 0;
}

int TSL_CfgTree(HCFG h, const char* pathIn, long depth, long maxDepth) {
  if (TSL_CfgBadHandle(h)) return 0;
  std::string path = pathIn ? pathIn : "";
  if (!path.empty() && path[0] == '/') path.erase(0, 1);
  path = Upper(path);
  int rc = cidfind(&h->fcb, 1, path.c_str(), 0, 1);
  if (rc != 0) return 0;
  std::string indent(static_cast<size_t>(2 * std::max<long>(depth, 0)), ' ');
  if (depth == 0) {
    std::printf("%s%s\n", indent.c_str(), path.c_str());
  } else {
    auto slash = path.rfind('/');
    std::printf("%s%s\n", indent.c_str(), slash == std::string::npos ? path.c_str() : path.c_str() + slash);
  }
  if (depth >= maxDepth) return 0;
  std::vector<std::string> keys;
  std::string inner = indent + "  ";
  for (;;) {
    rc = ReadCurrent(h);
    if (rc != 0) {
      std::printf("Error %d\n", rc);
      break;
    }
    if (std::strlen(h->parent) != path.size() || TSL_strcmpi(h->parent, path.c_str()) != 0) break;
    switch (h->type) {
      case T_KEY: keys.push_back(ChildPath(path, h->name)); break;
      case T_LONG: std::printf("%s%s=LONG,%ld\n", inner.c_str(), h->name, static_cast<long>(LongValue(h))); break;
      case T_DOUBLE: std::printf("%s%s=DOUBLE,%f\n", inner.c_str(), h->name, DoubleValue(h)); break;
      case T_UCHAR: {
        std::string v;
        char b[4];
        for (int32_t i = 0; i < h->size; ++i) {
          std::snprintf(b, sizeof b, "%02X ", h->value[static_cast<size_t>(i)]);
          v += b;
        }
        std::printf("%s%s=UCHAR, %s\n", inner.c_str(), h->name, v.c_str());
        break;
      }
      case T_STRING: std::printf("%s%s=STRING,%s\n", inner.c_str(), h->name, StoredString(h).c_str()); break;
      case T_BLOB: std::printf("%s%s=BLOB\n", inner.c_str(), h->name); break;
      default: std::printf("%s%s=Unknown Type\n", inner.c_str(), h->name); break;
    }
    rc = dseq(&h->fcb, 1, 1);
    if (rc != 0) break;
  }
  for (auto& k : keys) TSL_CfgTree(h, k.c_str(), depth + 1, maxDepth);
  return 0;
}

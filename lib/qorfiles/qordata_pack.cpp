// Packing the QOR data file: the packed text is worked out in memory and replaces the
// file whole, so a pack that stops at any moment leaves the old file or the new one.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "qorfiles/qordata_internal.h"
#include "tsl/status.h"
#include "tsl/strings.h"
#include "tsl/tfile.h"

namespace {

constexpr long Loc(long site) { return 33010000L + site; }

std::string LocalTimeText() {
  char text[81] = {};
  time_t now = time(nullptr);
  struct tm local {};
  if (localtime_r(&now, &local) == nullptr || strftime(text, sizeof text, "%c", &local) == 0) {
    text[0] = '\0';
  }
  return text;
}

bool IsBlankLine(const std::string& line) {
  for (char c : line) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

enum class Kind { Drop, Keep, Update, Invalid };

struct Line {
  std::string text;  // with its line feed
  Kind kind = Kind::Keep;
  std::string name;  // of a U line
};

bool ReadWhole(TFILE* file, std::string* text) {
  text->clear();
  char buffer[8192];
  for (;;) {
    size_t got = TFILE_read(file, buffer, 1, sizeof buffer);
    text->append(buffer, got);
    if (got < sizeof buffer) return TFILE_is_eof(file) != 0;
  }
}

}  // namespace

namespace tqor {

std::string PackText(const std::string& text) {
  std::vector<Line> lines;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    size_t end = nl == std::string::npos ? text.size() : nl + 1;
    Line l;
    l.text = text.substr(at, end - at);
    at = end;
    if (l.text.back() != '\n') l.text += '\n';
    if (IsBlankLine(l.text)) {
      l.kind = Kind::Drop;
    } else if (IsCommentLine(l.text)) {
      l.kind = Kind::Keep;
    } else {
      long st = 0;
      TQORINFO* info = StripLineEnd(l.text).size() > kMaxRecordLine ? nullptr : TQORDATA_parseLine(l.text.c_str(), &st);
      if (!info) {
        l.kind = Kind::Invalid;
      } else {
        l.kind = st == TQORDATA_STATUS_D ? Kind::Drop : st == TQORDATA_STATUS_U ? Kind::Update : Kind::Keep;
        l.name = TQORINFO_getName(info);
        TQORINFO_destroy(info);
      }
    }
    lines.push_back(std::move(l));
  }
  // A U line is the QOR's line only while no P line of it exists and no later U line
  // (a later update that stopped half-way too). The QOR is known by its name alone, as
  // the put knows it.
  std::vector<bool> kept(lines.size(), false);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != Kind::Update) continue;
    bool superseded = false;
    for (size_t j = 0; j < lines.size() && !superseded; ++j) {
      if (j == i) continue;
      const Line& o = lines[j];
      if (o.kind == Kind::Keep && !o.name.empty() && TSL_strcmpi(o.name.c_str(), lines[i].name.c_str()) == 0) {
        superseded = true;
      }
      if (o.kind == Kind::Update && j > i && TSL_strcmpi(o.name.c_str(), lines[i].name.c_str()) == 0) {
        superseded = true;
      }
    }
    kept[i] = !superseded;
  }
  std::string out, invalid;
  for (size_t i = 0; i < lines.size(); ++i) {
    Line& l = lines[i];
    switch (l.kind) {
      case Kind::Drop:
        break;
      case Kind::Keep:
        out += l.text;
        break;
      case Kind::Update:
        if (kept[i]) {
          l.text[LeadingBlanks(l.text) + 1] = 'P';
          out += l.text;
        }
        break;
      case Kind::Invalid:
        invalid += "# (" + LocalTimeText() + ") invalid line: " + StripLineEnd(l.text) + "\n";
        break;
    }
  }
  return out + invalid;
}

}  // namespace tqor

int TQORDATA_pack(TFILE* file, const char* path) {
  if (file == nullptr || path == nullptr) {
    TSL_PushStatus(Loc(50), -1, 0, "Invalid method arguments. %p %p", static_cast<const void*>(file),
                   static_cast<const void*>(path));
    return -1;
  }
  if (TFILE_rewind(file) != 0) {
    TSL_PushStatus(Loc(200), -1, 0, "Could not rewind QOR Data file stream.");
    return -1;
  }
  std::string text;
  if (!ReadWhole(file, &text)) {
    TSL_PushStatus(Loc(250), -1, 0, "Could not read QOR Data file in order to pack it.");
    return -1;
  }
  const std::string packed = tqor::PackText(text);
  if (packed == text) return 0;
  if (tqor::ReplaceFileWithContent(path, packed) != 0) {
    const int e = errno;
    TSL_PushStatus(Loc(600), -1, 0, "Could not replace QOR Data file %s with its packed text; msg=%s", path,
                   strerror(e));
    return -1;
  }
  return 0;
}

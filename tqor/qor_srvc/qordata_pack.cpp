// Squeezing deleted lines out of the QOR data file in place. Kept lines move down over
// the room that dropped lines leave; at every step each QOR still has a readable line, so
// a pack that stops half-way leaves a file that readers and the next pack understand.
#include <ctime>
#include <string>

#include "tqor/qordata_internal.h"
#include "tsl/status.h"
#include "tsl/tfile.h"

namespace {

constexpr long Loc(long site) { return 33010000L + site; }

constexpr long kNone = -1;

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

// Moves the line at a (next line at n) down to *free. A record is first marked U at its
// old place, so that until the old place is marked D exactly one of the two copies is
// taken as the QOR's line.
bool MoveLine(TFILE* f, std::string line, long a, long n, bool record, long* free) {
  if (*free == kNone) return true;
  if (line.empty() || line.back() != '\n') line += '\n';
  const long status = a + static_cast<long>(tqor::LeadingBlanks(line));
  if (record && tqor::WriteStatusField(f, status, 'U') != 0) return false;
  if (TFILE_seek(f, *free, 0) != 0 ||
      TFILE_write(f, line.data(), 1, line.size()) != line.size()) {
    return false;
  }
  const long moved = *free + static_cast<long>(line.size());
  // What is left of the old line from here on becomes a comment until the next line
  // moves over it. When only the old line feed is left, it stays: a "#" in its place
  // would join the next line to the comment.
  if (moved != n - 1) {
    if (TFILE_write(f, "#", 1, 1) != 1) return false;
  }
  *free = moved;
  if (record && a >= moved && tqor::WriteStatusField(f, status, 'D') != 0) return false;
  return true;
}

}  // namespace

int TQORDATA_pack(TFILE* file) {
  if (file == nullptr) {
    TSL_PushStatus(Loc(50), -1, 0, "Invalid method arguments. %p", static_cast<const void*>(file));
    return -1;
  }
  long free = kNone;
  long next = TFILE_tell(file);
  if (next < 0) return -1;
  std::string line;
  for (;;) {
    if (TFILE_seek(file, next, 0) != 0) return -1;
    long a = 0;
    int rc = tqor::ReadFileLine(file, &line, &a);
    if (rc < 0) return -1;
    if (rc == 0) break;
    const long n = a + static_cast<long>(line.size());
    next = n;
    auto drop = [&] {
      if (free == kNone) free = a;
    };

    if (IsBlankLine(line)) {
      drop();
      continue;
    }
    if (tqor::IsCommentLine(line)) {
      if (!MoveLine(file, line, a, n, false, &free)) {
        TSL_PushStatus(Loc(600), -1, 0, "Could not move entry in QOR Data file in order to pack file.");
        return -1;
      }
      continue;
    }
    long st = 0;
    TQORINFO* info = tqor::StripLineEnd(line).size() > tqor::kMaxRecordLine
                         ? nullptr
                         : TQORDATA_parseLine(line.c_str(), &st);
    if (!info) {
      const std::string comment = "# (" + LocalTimeText() + ") invalid line: " + tqor::StripLineEnd(line) + "\n";
      if (tqor::AppendText(file, comment) != 0) {
        TSL_PushStatus(Loc(500), -1, 0, "Could not seek to end-of-file in QOR Data file.");
        return -1;
      }
      drop();
      continue;
    }
    const long status = a + static_cast<long>(tqor::LeadingBlanks(line));
    if (st == TQORDATA_STATUS_D) {
      TQORINFO_destroy(info);
      drop();
      continue;
    }
    if (st == TQORDATA_STATUS_U) {
      // An update that stopped half-way: the line stays only when it is the QOR's only
      // one. The QOR is known by its name alone, as the put knows it.
      TQORINFO* other = nullptr;
      long otherStatus = 0, otherPos = 0;
      int found = TFILE_rewind(file);
      if (found != 0) {
        TQORINFO_destroy(info);
        TSL_PushStatus(Loc(200), -1, 0, "Could not rewind QOR Data file stream.");
        return -1;
      }
      found = TQORDATA_readEntry(file, TQORINFO_getName(info), nullptr, &other, &otherStatus, &otherPos);
      TQORINFO_destroy(info);
      if (found != 0) {
        TSL_PushStatus(Loc(300), -1, 0, "Error checking on QOR Info object in QOR Data.");
        return -1;
      }
      const bool superseded = other && (otherStatus == TQORDATA_STATUS_P || otherPos != status);
      if (other) TQORINFO_destroy(other);
      const char mark = superseded ? 'D' : 'P';
      if (tqor::WriteStatusField(file, status, mark) != 0) {
        TSL_PushStatus(Loc(400), -1, 0, "Could not update temporary entry at position %ld in QOR Data file.", status);
        return -1;
      }
      if (superseded) {
        drop();
        continue;
      }
      line[status - a + 1] = 'P';
    } else {
      TQORINFO_destroy(info);
    }
    if (!MoveLine(file, line, a, n, true, &free)) {
      TSL_PushStatus(Loc(600), -1, 0, "Could not move entry in QOR Data file in order to pack file.");
      return -1;
    }
  }
  if (free != kNone && TFILE_truncate(file, free) != 0) {
    TSL_PushStatus(Loc(700), -1, 0, "Could not truncate QOR Data file to %ld bytes.", free);
    return -1;
  }
  return 0;
}

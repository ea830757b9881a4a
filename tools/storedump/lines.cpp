// The line writer of the export file: one header line and a line per row of a record.
#include <charconv>
#include <cstring>
#include <ctime>
#include <vector>

#include "storedump/storedump.h"
#include "tsl/result.h"

namespace storedump {

namespace {

// Turns a record into comma-separated text and writes it to an open stdio stream.
// WriteOutputHeader writes the column names and WriteOutputDetail one line per row, both in
// dictionary order, so names and values line up only when both get the same dictionary. A row
// starts with the record's time stamp, converted once by TimeFields; AppendValue then adds a comma
// and the text of each column, decoded by its type code. The helpers keep no state between calls
// and build the line in the caller's string, which reaches the file in one write.
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Indexed by tm_mon, which counts from 0 for January; kDays goes by tm_wday, with 0 for Sunday.
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Copies the bytes instead of casting the pointer, because a column's offset need not be aligned
// for T. The caller must have checked that sizeof(T) bytes are there.
template <class T>
T Load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
void AppendNumber(std::string* line, T v) {
  // The longest number passed in, -2147483648, takes 11 characters, so to_chars cannot run out of
  // room.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  line->append(buf, r.ptr);
}

// Two decimals, as "%.2f" of the C locale writes them.
void AppendFixed(std::string* line, double v) {
  // The largest double has 309 digits before the point; sign, point and two decimals make that 313
  // characters.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  if (r.ec == std::errc()) line->append(buf, r.ptr);
}

// Pads only 0 to 9: 7 becomes 07, while -5 and 123 are written as they are.
void AppendTwo(std::string* line, int v) {
  if (v >= 0 && v < 10) line->push_back('0');
  AppendNumber(line, v);
}

// The text of a broken-down time as ctime writes it, the day with a leading zero.
void AppendTimeText(std::string* line, int wday, int mon, int mday, int hour, int min, int sec, int year) {
  line->append(wday >= 0 && wday < 7 ? kDays[wday] : "???");
  line->push_back(' ');
  line->append(mon >= 0 && mon < 12 ? kMonths[mon] : "???");
  line->push_back(' ');
  AppendTwo(line, mday);
  line->push_back(' ');
  AppendTwo(line, hour);
  line->push_back(':');
  AppendTwo(line, min);
  line->push_back(':');
  AppendTwo(line, sec);
  line->push_back(' ');
  AppendNumber(line, year);
}

// Converts in the process's time zone; false when localtime_r cannot represent the time, for
// instance a year too large for an int.
bool Local(int64_t seconds, struct tm* out) {
  const time_t t = static_cast<time_t>(seconds);
  return localtime_r(&t, out) != nullptr;
}

bool WriteWhole(FILE* file, const std::string& line) {
  return std::fwrite(line.data(), 1, line.size(), file) == line.size();
}

}  // namespace

// A quote inside the text is doubled, so 5" disk becomes "5"" disk". Commas and line breaks pass
// through unchanged, protected by the outer quotes.
void AppendQuoted(std::string* line, const char* text, size_t length) {
  line->push_back('"');
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '"') line->push_back('"');
    line->push_back(text[i]);
  }
  line->push_back('"');
}

// Replaces the content of out with the six fields, each led by its comma, such as
// ,2021,01,05,09,03,07, so that it can follow the "D" mark directly.
bool TimeFields(int64_t seconds, std::string* out) {
  struct tm t {};
  if (!Local(seconds, &t)) return false;
  out->clear();
  out->push_back(',');
  AppendNumber(out, t.tm_year + 1900);
  for (int v : {t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec}) {
    out->push_back(',');
    AppendTwo(out, v);
  }
  return true;
}

// Unlike TimeFields this appends, and on failure it leaves the string as it was.
bool TimeText(int64_t seconds, std::string* out) {
  struct tm t {};
  if (!Local(seconds, &t)) return false;
  AppendTimeText(out, t.tm_wday, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
  return true;
}

void AppendValue(std::string* line, int32_t type, const unsigned char* value, size_t available, int32_t size) {
  // Written before any check, so a missing or unreadable value still takes its place and later
  // columns do not shift.
  line->push_back(',');
  if (value == nullptr) return;  // no value: an empty field
  const size_t width = size > 0 ? static_cast<size_t>(size) : 0;
  auto fits = [&](size_t n) { return available >= n; };
  switch (type) {
    case TSL_TYPE_SHORT:
      // The type decides the sign: two bytes of FF give -1 here and 65535 as USHORT.
      if (fits(2)) AppendNumber(line, static_cast<int>(Load<int16_t>(value)));
      break;
    case TSL_TYPE_USHORT:
      if (fits(2)) AppendNumber(line, static_cast<unsigned>(Load<uint16_t>(value)));
      break;
    case TSL_TYPE_LONG:
      if (fits(4)) AppendNumber(line, Load<int32_t>(value));
      break;
    case TSL_TYPE_ULONG:
      if (fits(4)) AppendNumber(line, Load<uint32_t>(value));
      break;
    case TSL_TYPE_FLOAT:
      if (fits(4)) AppendFixed(line, static_cast<double>(Load<float>(value)));
      break;
    case TSL_TYPE_DOUBLE:
      if (fits(8)) AppendFixed(line, Load<double>(value));
      break;
    case TSL_TYPE_TIME_T:
      if (fits(4)) TimeText(Load<int32_t>(value), line);
      break;
    case TSL_TYPE_TIME:
      // Nine 32-bit fields of a broken-down time: seconds, minutes, hours, day, month,
      // year since 1900, weekday, day of the year, daylight saving flag.
      if (fits(36)) {
        int32_t f[9];
        std::memcpy(f, value, sizeof f);
        AppendTimeText(line, f[6], f[4], f[3], f[2], f[1], f[0], f[5] + 1900);
      }
      break;
    case TSL_TYPE_CHAR:
    case TSL_TYPE_STRING:
    case TSL_TYPE_STRFLOAT: {
      // A text is read only within its column, whether or not a NUL ends it there.
      const char* text = reinterpret_cast<const char*>(value);
      // With a column size of 10 but only 4 bytes left in the row, at most 4 are read.
      AppendQuoted(line, text, strnlen(text, std::min(width, available)));
      break;
    }
    case TSL_TYPE_UCHAR: {
      static const char kHex[] = "0123456789ABCDEF";
      const size_t n = std::min(width, available);
      line->push_back('"');
      for (size_t i = 0; i < n; ++i) {
        // High half first: the byte 0x3F gives 3 and then F. NUL bytes are written too, as 00.
        line->push_back(kHex[value[i] >> 4]);
        line->push_back(kHex[value[i] & 15]);
      }
      line->push_back('"');
      break;
    }
    default:  // NULL, VOID and codes of no type: an empty field
      break;
  }
}

int WriteOutputHeader(FILE* file, const TDICT* dict, const std::string& lineEnd) {
  std::string line = "\"H\",\"Year\",\"Month\",\"Day\",\"Hour\",\"Min\",\"Sec\"";
  const long columns = dict != nullptr ? tsl::DictColumnCount(dict) : 0;
  for (long c = 0; c < columns; ++c) {
    const std::string name = tsl::ColName(tsl::DictColumn(dict, c));
    line.push_back(',');
    AppendQuoted(&line, name.data(), name.size());
  }
  line += lineEnd;
  return WriteWhole(file, line) ? 0 : -1;
}

int WriteOutputDetail(FILE* file, const TRESULT* record, const TDICT* dict, const std::string& lineEnd,
                      std::string* line) {
  std::string time;
  if (!TimeFields(TRESULT_getTimeStamp(record), &time)) return -1;
  const long blocks = TRESULT_getBlockCount(record);
  // A record without blocks or rows counts as success and writes nothing; only a failed time
  // conversion or write gives -1.
  if (blocks <= 0) return 0;
  const TDATABLOCK* first = CONST_TRESULT_getBlockBySlot(record, 0);
  const int32_t rows = first != nullptr ? tsl::BlockRowCount(first) : 0;
  if (rows <= 0) return 0;
  // The block of each column, by the column's block id (the first block with that id).
  const long columns = tsl::DictColumnCount(dict);
  // Looked up once per record rather than per row; a column whose block is not found keeps nullptr
  // and gets an empty field in every row.
  std::vector<const TDATABLOCK*> blockOf(static_cast<size_t>(columns > 0 ? columns : 0), nullptr);
  for (long c = 0; c < columns; ++c) {
    const int32_t id = tsl::ColBlock(tsl::DictColumn(dict, c));
    for (long s = 0; s < blocks && blockOf[static_cast<size_t>(c)] == nullptr; ++s) {
      const TDATABLOCK* b = CONST_TRESULT_getBlockBySlot(record, s);
      if (b != nullptr && tsl::BlockId(b) == id) blockOf[static_cast<size_t>(c)] = b;
    }
  }
  for (int32_t k = 0; k < rows; ++k) {
    line->assign("\"D\"");
    line->append(time);
    for (long c = 0; c < columns; ++c) {
      const TDICTCOL* col = tsl::DictColumn(dict, c);
      const TDATABLOCK* b = blockOf[static_cast<size_t>(c)];
      const unsigned char* value = nullptr;
      size_t available = 0;
      // A block with fewer rows than the first, or a column outside its row, has no value.
      if (b != nullptr && k < tsl::BlockRowCount(b)) {
        const size_t length = static_cast<size_t>(std::max<int32_t>(tsl::BlockRowLength(b), 0));
        const size_t offset = static_cast<size_t>(std::max<int32_t>(tsl::ColOffset(col), 0));
        if (offset < length) {
          // For row 2 of a 40-byte row and offset 12, the value starts at 2 * 40 + 12 = 92 and 28
          // bytes remain for it.
          value = tsl::BlockRows(b) + static_cast<size_t>(k) * length + offset;
          available = length - offset;
        }
      }
      AppendValue(line, tsl::ColType(col), value, available, tsl::ColSize(col));
    }
    line->append(lineEnd);
    // A failure here ends the record at once; rows already written stay in the stream.
    if (!WriteWhole(file, *line)) return -1;
  }
  return 0;
}

}  // namespace storedump

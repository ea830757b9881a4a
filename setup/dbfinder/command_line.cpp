#include <cctype>
#include <string>

#include "dbfinder/wizard_data.h"

namespace dbfinder {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The word that starts at pos (up to the next blank).
std::string_view WordAt(std::string_view line, size_t pos) {
  size_t end = pos;
  while (end < line.size() && !Blank(line[end])) ++end;
  return line.substr(pos, end - pos);
}

// The word after the one at pos.
std::string_view NextWord(std::string_view line, size_t pos) {
  size_t p = pos + WordAt(line, pos).size();
  while (p < line.size() && Blank(line[p])) ++p;
  return WordAt(line, p);
}

int32_t TypeOf(const std::string& value) {
  if (value.find("MSSQL") != std::string::npos) return kTypeMssql;
  if (value == "SYBASE") return kTypeSybase;
  if (value == "ORACLE") return kTypeOracle;
  return kTypeNone;
}

int32_t ActionOf(const std::string& value) {
  if (value == "ALTER") return kActionAlter;
  if (value == "DELETE") return kActionDelete;
  if (value == "INSERT") return kActionInsert;
  return kActionNone;
}

}  // namespace

CommandLine ParseCommandLine(std::string_view line) {
  CommandLine c;
  std::string dbName;
  bool entGiven = false;
  for (size_t pos = line.find('/'); pos != std::string_view::npos; pos = line.find('/', pos + 1)) {
    const std::string word = Upper(WordAt(line, pos));
    const std::string_view value = NextWord(line, pos);
    if (word == "/DBTYPE") {
      c.type = TypeOf(Upper(value));
    } else if (word == "/ACTTYPE") {
      c.action = ActionOf(Upper(value));
    } else if (word == "/ENT") {
      c.entity = Upper(value);
      entGiven = true;
    } else if (word == "/IP") {
      c.address = std::string(value);
      c.hasAddress = true;
    } else if (word == "/CONNSTR") {
      c.connection = std::string(value);
    } else if (word == "/DBNAME") {
      // The console's alter names the entity so.
      dbName = Upper(value);
    }
  }
  if (!entGiven) c.entity = dbName;
  if (c.type != kTypeSybase) c.connection = Upper(c.connection);
  return c;
}

std::string JoinArguments(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

}  // namespace dbfinder

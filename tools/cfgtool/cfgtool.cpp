// cfgtool: edits one configuration database, interactively or from the command line.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tsl/cfg.h"
#include "tsl/cfgtext.h"
#include "tsl/signals.h"
#include "tsl/status.h"
#include "tsl/strings.h"

namespace {

constexpr const char* kVersion = "02.00.08";
constexpr const char* kBuild = ":18";
constexpr size_t kValueSize = 30000;

HCFG g_cfg = nullptr;
std::string g_file;
std::string g_parent;  // the current parent
std::vector<unsigned char> g_value;

bool Open() { return !TSL_CfgBadHandle(g_cfg); }

std::string ReadLine() {
  std::string s;
  std::cout.flush();
  std::fflush(stdout);
  if (!std::getline(std::cin, s)) return "";
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}

std::string Ask(const char* prompt) {
  std::printf("%s", prompt);
  return ReadLine();
}

std::string Trim(std::string s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

bool IEquals(const std::string& a, const std::string& b) {
  return a.size() == b.size() && TSL_strncmpi(a.c_str(), b.c_str(), static_cast<long>(a.size())) == 0;
}

// value is a leading part of word (case ignored); empty counts.
bool LeadingPart(const std::string& value, const char* word) {
  return value.size() <= std::strlen(word) && TSL_strncmpi(value.c_str(), word, static_cast<long>(value.size())) == 0;
}

void PrintStatusIfAny() {
  if (TSL_GetStatusCount() > 0) {
    TSL_PrintStatus(stdout);
    TSL_ResetStatus(0);
  }
}

void CloseDb() {
  if (!Open()) return;
  std::printf(TSL_CfgClose(g_cfg) != 0 ? "\nError closing file!\n" : "\nFile Closed!\n");
  g_cfg = nullptr;
}

bool OpenExclusiveElseShared() {
  g_cfg = TSL_CfgOpen(g_file.c_str(), 3);
  if (!Open()) {
    TSL_ResetStatus(0);
    g_cfg = TSL_CfgOpen(g_file.c_str(), 1);
  }
  return Open();
}

void PrintVersion(const char* fmt) { std::printf(fmt, kVersion, kBuild); }

void Help() {
  static const char* lines[] = {
      "\n\nValid command line combinations are as follows:", "\n\ncfgtool", "\ncfgtool <cfg file>",
      "\ncfgtool <cfg file> <load file>", "\ncfgtool <cfg file> -load=<load file>;",
      "\ncfgtool <cfg file> -unload=<unload file,{OVERWRITE/append},{HEX/separate},key>;",
      "\ncfgtool <cfg file> -delete=<parent>,<name>,{DELETESUBTREE/nodeletesubtree};",
      "\ncfgtool <cfg file> -write=<parent>,<name>,{string/long/double},<value>;",
      "\ncfgtool <cfg file> -port=<port number,CONN01>;", "\ncfgtool <cfg file> -addr=<address,CONN01>;",
      "\ncfgtool <cfg file> -rebuild=<newcfgfilename.ext>;", "\n\nNotes:",
      "\n1) When 'cfgtool <cfgfile> <load file>' format of command is used,",
      "\n   remaining command line parameters will be ignored. NOTE: Be sure to include",
      "\n   the '=' after each parameter, even if you are defaulting the value!",
      "\n2) '-load=', '-port=', '-addr', '-unload', '-delete', and '-write' can be",
      "\n   specified in any combination and order; However, they will be processed in",
      "\n   the following order:", "\n   -load, -port, -addr, -unload, -delete, and -write.",
      "\n3) '-port=' and '-addr=' will default to CONN01 and ENUM01 if ',CONN01'", "\n   is omitted.",
      "\n4) '-unload=' will default unload file to 'CfgUnld.txt' if unload file is",
      "\n   omitted.  OVERWRITE unload file, and HEX blobs are the defaults if omitted.",
      "\n   If key is omitted the entire file will be unloaded.",
      "\n5) '-delete=' requires a parent, and name.  DELETESUBTREE is the default if", "\n   omitted.",
      "\n6) '-rebuild=' Will rewrite the cfg file removing bad and deleted",
      "\n    records. Specify no newname and the new file will be named based on",
      "\n    original filename with a '.new' extension. Entering: ",
      "\n    'cfgtool origname.cfg rebuild=' will create 'origname.new'", "\n"};
  for (const char* l : lines) std::printf("%s", l);
}

bool IsHelpWord(const std::string& a) {
  static const char* words[] = {"?",    "-?",    "/?",    "h",    "-h",    "/h",    "H",     "-H",
                                "/H",   "help",  "-help", "/help", "HELP", "-HELP", "/HELP", "--help"};
  for (const char* w : words) {
    if (a == w) return true;
  }
  return false;
}

std::string DefaultNewName(const std::string& file) {
  auto dot = file.rfind('.');
  auto slash = file.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return file + ".new";
  return file.substr(0, dot) + ".new";
}

std::string ApplyCurrentParent(const std::string& typed) {
  if (!typed.empty() && typed[0] == '~')
    g_parent = g_parent + typed.substr(1);
  else
    g_parent = typed;
  return g_parent;
}

long TypeWord(std::string w, bool allowAny) {
  for (auto& c : w) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  if (w.rfind("T_", 0) == 0) w.erase(0, 2);
  if (w == "STRING") return T_STRING;
  if (w == "LONG") return T_LONG;
  if (w == "DOUBLE") return T_DOUBLE;
  if (w == "UCHAR") return T_UCHAR;
  if (w == "BLOB") return T_BLOB;
  if (w == "KEY") return T_KEY;
  if (w == "ANY" && allowAny) return T_ANY;
  return -1;
}

int LoadText(const std::string& file, long level) {
  TSL_CfgSetTransLevel(g_cfg, level);
  int rc = TSL_CfgLoad(g_cfg, file.c_str());
  if (rc == 0)
    std::printf("\nFinished Load!\n");
  else
    PrintStatusIfAny();
  TSL_CfgSetTransLevel(g_cfg, 3);
  return rc;
}

// Reads a whole file as a BLOB value; false (message printed) when it cannot.
bool ReadBlobFile(const std::string& name, long& length) {
  FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) {
    std::printf("\nError opening file '%s'!\n", name.c_str());
    return false;
  }
  std::fseek(f, 0, SEEK_END);
  long expected = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  if (expected > TSL_CFG_MAXVALUE) {
    std::printf("\nFile '%s' holds %ld bytes; a value holds at most %ld!\n", name.c_str(), expected, TSL_CFG_MAXVALUE);
    std::fclose(f);
    return false;
  }
  size_t got = std::fread(g_value.data(), 1, static_cast<size_t>(std::max(expected, 0L)), f);
  std::fclose(f);
  if (static_cast<long>(got) != expected) {
    std::printf("\nRead Error? Read %ld, expected %ld!\n", static_cast<long>(got), expected);
    return false;
  }
  length = expected;
  return true;
}

// ---- command-line options ----

struct Option {
  std::string word;
  std::vector<std::string> values;
};

bool ParseOption(const std::string& arg, Option& out) {
  // Each argument is one option of its own, "-word=v1,v2,..."; a ";" that ends it (as
  // the help text shows) is dropped. Values keep any "-" they hold.
  if (arg.size() < 2 || arg[0] != '-') return false;
  auto eq = arg.find('=');
  if (eq == std::string::npos || eq == 1) return false;
  out.word = arg.substr(1, eq - 1);
  std::string v = arg.substr(eq + 1);
  while (!v.empty() && v.back() == ';') v.pop_back();
  out.values.clear();
  size_t pos = 0;
  for (;;) {
    auto c = v.find(',', pos);
    out.values.push_back(Trim(v.substr(pos, c == std::string::npos ? std::string::npos : c - pos)));
    if (c == std::string::npos) break;
    pos = c + 1;
  }
  return true;
}

std::string Val(const Option& o, size_t i) { return i < o.values.size() ? o.values[i] : ""; }

// The whole text as a 32-bit number; false for anything else (a number is never guessed
// from a part of the text).
bool WholeLong(const std::string& text, int32_t* out) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// The whole text as a finite floating-point number.
bool WholeDouble(const std::string& text, double* out) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

std::vector<std::string> SplitFields(const std::string& s) {
  std::vector<std::string> f;
  size_t pos = 0;
  for (;;) {
    auto c = s.find(',', pos);
    f.push_back(s.substr(pos, c == std::string::npos ? std::string::npos : c - pos));
    if (c == std::string::npos) break;
    pos = c + 1;
  }
  return f;
}

bool SetListener(bool port, const std::string& value, std::string listener) {
  if (listener.empty()) listener = "CONN01";
  if (port && (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)) {
    std::printf("\nPort must be numeric!\n");
    return false;
  }
  // The enumeration listener takes the next port, so the last port cannot be given.
  if (port && (value.size() > 5 || std::strtol(value.c_str(), nullptr, 10) < 1 ||
               std::strtol(value.c_str(), nullptr, 10) > 65534)) {
    std::printf("\nPort must be from 1 to 65534 (the enumeration listener takes the next one)!\n");
    return false;
  }
  if (!IEquals(listener, "CONN01")) {
    std::printf("\nUnsupported listener: %s", listener.c_str());
    return false;
  }
  const char* keys[2] = {"/Listeners/Conn01", "/Listeners/Enum01"};
  std::printf("\n\nOriginal values:\n");
  for (const char* k : keys) TSL_CfgTree(g_cfg, k, 0, 999);
  std::printf("\n");
  std::string cs[2];
  for (int i = 0; i < 2; ++i) {
    char buf[513] = {};
    long rc = TSL_CfgRead(g_cfg, keys[i], "ConnectString", T_STRING, 512, nullptr, buf, nullptr);
    if (rc < 0) {
      std::printf("\n%s/ConnectString not found!\n", keys[i]);
      PrintStatusIfAny();
      return false;
    }
    cs[i] = buf;
  }
  auto c = SplitFields(cs[0]), e = SplitFields(cs[1]);
  c.resize(std::max<size_t>(c.size(), 5));
  e.resize(std::max<size_t>(e.size(), 5));
  std::string client = c[0] + "," + c[1] + "," + c[2] + ",";
  std::string enumer = e[0] + "," + e[1] + "," + e[2] + ",";
  if (port) {
    client += c[3] + "," + value;
    enumer += e[3] + "," + std::to_string(std::strtol(value.c_str(), nullptr, 10) + 1);
  } else {
    client += value + "," + c[4];
    enumer += value + "," + e[4];
  }
  enumer += ",CONN01";
  std::printf("\nNew Values:\n%s\n%s", client.c_str(), enumer.c_str());
  std::printf("\n\nDo you wish to proceed with update? (y/N)\n");
  std::string answer = ReadLine();
  if (answer.empty() || (answer[0] != 'y' && answer[0] != 'Y')) {
    std::printf("\nUpdate not performed!\n");
    return true;
  }
  for (int i = 0; i < 2; ++i) {
    const std::string& v = i == 0 ? client : enumer;
    if (TSL_CfgWrite(g_cfg, keys[i], "ConnectString", T_STRING, static_cast<long>(v.size()) + 1, v.c_str()) < 0) {
      PrintStatusIfAny();
      return false;
    }
  }
  std::printf("\nUpdated value:\n");
  for (const char* k : keys) TSL_CfgTree(g_cfg, k, 0, 999);
  std::printf("\n");
  return true;
}

bool OptUnload(const Option& o) {
  std::string file = Val(o, 0), mode = Val(o, 1), blobs = Val(o, 2), key = Val(o, 3);
  bool append;
  if (LeadingPart(mode, "OVERWRITE"))
    append = false;
  else if (LeadingPart(mode, "APPEND"))
    append = true;
  else {
    std::printf("\nInvalid OVERWRITE/append option (%s)!\n", mode.c_str());
    return false;
  }
  long blobMode;
  if (LeadingPart(blobs, "HEX"))
    blobMode = 1;
  else if (LeadingPart(blobs, "SEPARATE"))
    blobMode = 0;
  else {
    std::printf("\nInvalid HEX/separate option (%s)!\n", blobs.c_str());
    return false;
  }
  int rc = TSL_CfgUnloadEx(g_cfg, file.empty() ? TSL_CFG_DEFAULT_UNLOAD : file.c_str(), append, blobMode, 0,
                           key.empty() ? nullptr : key.c_str());
  // Entries left out of a successful unload are named on the stack too.
  PrintStatusIfAny();
  return rc == 0;
}

bool OptDelete(const Option& o) {
  std::string parent = Val(o, 0), name = Val(o, 1), sub = Val(o, 2);
  if (o.values.size() < 2 || parent.empty() || name.empty()) {
    std::printf("\nError: -delete= requires parent, and name!");
    return false;
  }
  long rc = TSL_CfgDelete(g_cfg, parent.c_str(), name.c_str(), LeadingPart(sub, "DELETESUBTREE") ? 1 : 0);
  if (rc < 0) {
    std::printf("\nError: -delete=%s,%s,%s failed!", parent.c_str(), name.c_str(), sub.c_str());
    PrintStatusIfAny();
    return false;
  }
  return true;
}

bool OptWrite(const Option& o) {
  std::string parent = Val(o, 0), name = Val(o, 1), type = Val(o, 2), value = Val(o, 3);
  if (parent.empty()) {
    std::printf("\nError: -write= requires parent, name, type, and value!");
    return false;
  }
  if (o.values.size() < 4 || name.empty()) {
    std::printf("\nError: -write= requires parent, name, type and value!");
    return false;
  }
  long rc;
  if (LeadingPart(type, "string")) {
    rc = TSL_CfgWrite(g_cfg, parent.c_str(), name.c_str(), T_STRING, static_cast<long>(value.size()) + 1,
                      value.c_str());
  } else if (LeadingPart(type, "long")) {
    int32_t v = 0;
    if (!WholeLong(value, &v)) {
      std::printf("\nError: -write= value %s is not a whole number from %ld to %ld; nothing written!", value.c_str(),
                  static_cast<long>(INT32_MIN), static_cast<long>(INT32_MAX));
      return false;
    }
    rc = TSL_CfgWrite(g_cfg, parent.c_str(), name.c_str(), T_LONG, 4, &v);
  } else if (LeadingPart(type, "double")) {
    double v = 0;
    if (!WholeDouble(value, &v)) {
      std::printf("\nError: -write= value %s is not a number; nothing written!", value.c_str());
      return false;
    }
    rc = TSL_CfgWrite(g_cfg, parent.c_str(), name.c_str(), T_DOUBLE, 8, &v);
  } else {
    std::printf("\nError: -write= requires type of STRING, LONG, or DOUBLE!");
    return false;
  }
  if (rc < 0) {
    std::printf("\nError: -write=%s,%s,%s, %s failed!", parent.c_str(), name.c_str(), type.c_str(), value.c_str());
    PrintStatusIfAny();
    return false;
  }
  return true;
}

void OptRebuild(const Option& o) {
  std::string fresh = Val(o, 0);
  if (fresh.empty()) fresh = DefaultNewName(g_file);
  CloseDb();
  TSL_CfgRebuild(g_file.c_str(), fresh.c_str());
  PrintStatusIfAny();
  OpenExclusiveElseShared();
}

// 0: go on interactively; > 0: end with 0; < 0: end with that code.
int Batch(int argc, char** argv) {
  if (argc < 2) return 0;
  if (IsHelpWord(argv[1])) {
    Help();
    return 1;
  }
  // A first argument that looks like an option but is none is not taken for a file name.
  if (argv[1][0] == '-') {
    std::printf("\nUnknown option %s!\n", argv[1]);
    Help();
    return -4;
  }
  g_file = argv[1];
  if (OpenExclusiveElseShared()) {
    std::printf("\nFile %s Opened!\n", g_file.c_str());
  } else {
    std::printf("\nFile %s could not be opened!\n", g_file.c_str());
    PrintStatusIfAny();
    return argc > 2 ? -1 : 0;
  }
  if (argc == 2) return 0;
  if (std::strchr(argv[2], '=') == nullptr) {
    const int loaded = LoadText(argv[2], 1);
    // Closed, so that the load is in the database itself (its log checkpointed).
    TSL_CfgClose(g_cfg);
    g_cfg = nullptr;
    return loaded == 0 ? 1 : -2;
  }

  std::vector<Option> opts;
  for (int i = 2; i < argc; ++i) {
    Option o;
    if (!ParseOption(argv[i], o)) {
      std::printf("\nCannot parse option %s!\n", argv[i]);
      CloseDb();
      return -4;
    }
    opts.push_back(o);
  }
  auto find = [&](const char* word) -> const Option* {
    for (auto& o : opts) {
      if (TSL_strncmpi(o.word.c_str(), word, static_cast<long>(std::strlen(word))) == 0) return &o;
    }
    return nullptr;
  };
  int code = 0;
  bool any = false;
  if (const Option* o = find("load")) {
    any = true;
    if (LoadText(Val(*o, 0), 1) != 0) code = -2;
  }
  if (code == 0) {
    if (const Option* o = find("port")) {
      any = true;
      if (!SetListener(true, Val(*o, 0), Val(*o, 1))) code = -5;
    }
  }
  if (code == 0) {
    if (const Option* o = find("addr")) {
      any = true;
      if (!SetListener(false, Val(*o, 0), Val(*o, 1))) code = -6;
    }
  }
  if (code == 0) {
    if (const Option* o = find("unload")) {
      any = true;
      if (!OptUnload(*o)) code = -7;
    }
  }
  if (code == 0) {
    if (const Option* o = find("delete")) {
      any = true;
      if (!OptDelete(*o)) code = -8;
    }
  }
  if (code == 0) {
    if (const Option* o = find("write")) {
      any = true;
      if (!OptWrite(*o)) code = -9;
    }
  }
  if (code == 0) {
    if (const Option* o = find("rebuild")) {
      any = true;
      OptRebuild(*o);
    }
  }
  CloseDb();
  if (code != 0) return code;
  return any ? 1 : 0;
}

// ---- interactive commands ----

void CmdRead(const std::string& text) {
  std::string parent = ApplyCurrentParent(text.empty() ? Ask("\nEnter Parent:") : text);
  std::string name = Ask("Enter Name:");
  std::string tw = Ask("Enter Type(STRING,LONG,DOUBLE,BLOB,UCHAR,KEY,ANY):");
  long type = TypeWord(tw, true);
  if (type < 0) {
    std::printf("\nUnkown Type %s", tw.c_str());
    type = 0;
  }
  std::string defText;
  int32_t defLong = 0;
  double defDouble = 0;
  const void* def = nullptr;
  if (type == T_STRING || type == T_LONG || type == T_DOUBLE) {
    std::string a = Ask("Would you like to enter a default value?(Y/[N]):");
    if (!a.empty() && (a[0] == 'y' || a[0] == 'Y')) {
      defText = Ask("Enter the default value (Return is NULL string or 0 long):");
      defLong = static_cast<int32_t>(std::strtol(defText.c_str(), nullptr, 10));
      defDouble = std::strtod(defText.c_str(), nullptr);
      def = type == T_STRING ? static_cast<const void*>(defText.c_str())
                             : type == T_LONG ? static_cast<const void*>(&defLong) : &defDouble;
    }
  }
  std::printf("\n");
  std::fill(g_value.begin(), g_value.end(), 0);
  long got = 0;
  long rc = TSL_CfgRead(g_cfg, parent.c_str(), name.c_str(), type, static_cast<long>(kValueSize) - 1, def,
                        g_value.data(), &got);
  if (rc < 1) {
    std::printf("\nReturned %ld!\n", rc);
    return;
  }
  if (!name.empty() && type == T_ANY) type = got;
  if (type == T_LONG) {
    int32_t v;
    std::memcpy(&v, g_value.data(), 4);
    std::printf("\nResult:%ld\n", static_cast<long>(v));
  } else if (type == T_DOUBLE) {
    double v;
    std::memcpy(&v, g_value.data(), 8);
    std::printf("\nResult:%f\n", v);
  } else if (type == T_UCHAR) {
    std::printf("\nResult: ");
    for (long i = 0; i < rc; ++i) std::printf("%02X ", g_value[static_cast<size_t>(i)]);
    std::printf("\n");
  } else if (type == T_STRING) {
    std::printf("\nResult:%s\n", reinterpret_cast<char*>(g_value.data()));
  } else if (name.empty()) {
    std::printf("\nResult:\n");
    for (const char* p = reinterpret_cast<char*>(g_value.data()); *p; p += std::strlen(p) + 1) std::printf("%s\n", p);
  } else if (got != 0 && TypeWord(tw, true) == T_ANY) {
    std::printf("\nReturned status:%ld, type:%ld!\n", rc, got);
  } else {
    std::printf("\nReturned %ld!\n", rc);
  }
}

void CmdWrite(const std::string& text) {
  std::string parent = ApplyCurrentParent(text.empty() ? Ask("\nEnter Parent:") : text);
  std::string name = Ask("Enter Name:");
  std::string tw = Ask("Enter Type(STRING,LONG,DOUBLE,BLOB,UCHAR,KEY):");
  long type = TypeWord(tw, false);
  long length = 0;
  switch (type) {
    case T_STRING: {
      std::string s = Ask("Enter String:");
      if (s.size() + 1 > static_cast<size_t>(TSL_CFG_MAXVALUE)) {
        std::printf("\nString longer than %ld bytes!\n", TSL_CFG_MAXVALUE - 1);
        return;
      }
      std::memcpy(g_value.data(), s.c_str(), s.size() + 1);
      length = static_cast<long>(s.size()) + 1;
      break;
    }
    case T_LONG: {
      const std::string t = Ask("Enter Value:");
      int32_t v = 0;
      if (!WholeLong(t, &v)) {
        std::printf("\nInvalid Value %s: not a whole number from %ld to %ld!\n", t.c_str(), static_cast<long>(INT32_MIN),
                    static_cast<long>(INT32_MAX));
        return;
      }
      std::memcpy(g_value.data(), &v, 4);
      length = 4;
      break;
    }
    case T_DOUBLE: {
      const std::string t = Ask("Enter Value:");
      double v = 0;
      if (!WholeDouble(t, &v)) {
        std::printf("\nInvalid Value %s: not a number!\n", t.c_str());
        return;
      }
      std::printf("Entered:%f\n", v);
      std::memcpy(g_value.data(), &v, 8);
      length = 8;
      break;
    }
    case T_KEY: length = 0; break;
    case T_UCHAR: {
      long n = std::strtol(Ask("Enter Size: ").c_str(), nullptr, 10);
      if (n < 0 || n > TSL_CFG_MAXVALUE) {
        std::printf("\nSize must be 0 to %ld!\n", TSL_CFG_MAXVALUE);
        return;
      }
      std::string words = Ask("Enter Value: ");
      size_t pos = 0;
      for (long i = 0; i < n; ++i) {
        pos = words.find_first_not_of(' ', pos);
        unsigned v = 0;
        if (pos != std::string::npos) {
          size_t end = words.find(' ', pos);
          std::string w = words.substr(pos, std::min<size_t>(2, (end == std::string::npos ? words.size() : end) - pos));
          v = static_cast<unsigned>(std::strtoul(w.c_str(), nullptr, 16));
          pos = end;
        }
        g_value[static_cast<size_t>(i)] = static_cast<unsigned char>(v);
      }
      length = n;
      break;
    }
    case T_BLOB: {
      std::string f = Ask("Enter Filename containing BLOB data:");
      if (!f.empty() && !ReadBlobFile(f, length)) return;
      break;
    }
    default: std::printf("\nInvalid Write Type %s", tw.c_str()); return;
  }
  std::printf("\n");
  long rc = TSL_CfgWrite(g_cfg, parent.c_str(), name.c_str(), type, length, g_value.data());
  if (rc < 0) {
    PrintStatusIfAny();
    std::printf("\nError(%ld) on write!", rc);
  } else {
    std::printf("\nWrote record. Length of variable = %ld.\n", rc);
  }
}

void CmdDelete(const std::string& text) {
  std::string parent = ApplyCurrentParent(text.empty() ? Ask("\nEnter Parent:") : text);
  std::string name = Ask("Enter Name:");
  std::string a = Ask("Delete Subtrees?(Y/[N]):");
  std::printf("\n");
  long rc = TSL_CfgDelete(g_cfg, parent.c_str(), name.c_str(), (!a.empty() && (a[0] == 'y' || a[0] == 'Y')) ? 1 : 0);
  if (rc < 0)
    std::printf("\nStatus:%ld, Unable to delete entry!\n", rc);
  else
    std::printf("\n%ld Entries deleted!\n", rc);
}

void CmdTree(const std::string& text) {
  std::string parent, levels;
  if (!text.empty()) {
    size_t pos = 0;
    auto tok = [&]() {
      pos = text.find_first_not_of(" \t,", pos);
      if (pos == std::string::npos) return std::string();
      size_t end = text.find_first_of(" \t,", pos);
      std::string t = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      pos = end == std::string::npos ? text.size() : end;
      return t;
    };
    parent = tok();
    levels = tok();
  } else {
    parent = Ask("\nEnter Starting Parent:");
    levels = Ask("\nEnter the number of levels to TREE:");
  }
  long n = Trim(levels).empty() ? 999999 : std::strtol(levels.c_str(), nullptr, 10);
  TSL_CfgTree(g_cfg, ApplyCurrentParent(parent).c_str(), 0, n);
}

bool YesNo(const char* prompt) {
  for (;;) {
    std::string a = Ask(prompt);
    if (a.empty() || a[0] == 'N' || a[0] == 'n') return false;
    if (a[0] == 'Y' || a[0] == 'y') return true;
    if (!std::cin) return false;
  }
}

void CmdUnload(const std::string& text) {
  std::string file = text.empty() ? Ask("Enter Filename to UNLOAD Config records:") : text;
  bool append = YesNo("\nAppend to output file if it already exists? (y/N):");
  bool separate = YesNo("\nOutput BLOB's to separate files? (y/N):");
  std::string key = Ask("\nEnter Key to UNLOAD, or press return to UNLOAD all Config records:");
  int rc = TSL_CfgUnloadEx(g_cfg, file.c_str(), append ? 1 : 0, separate ? 0 : 1, 0,
                           Trim(key).empty() ? nullptr : key.c_str());
  if (rc == 0) std::printf("Unloaded OK\n");
}

void CmdLoad(const std::string& text) {
  std::string file = text.empty() ? Ask("Enter Filename containing LOAD records:") : text;
  CloseDb();
  if (!OpenExclusiveElseShared()) {
    std::printf("\nError opening File %s!\n", g_file.c_str());
    return;
  }
  LoadText(file, 1);
  CloseDb();
  g_cfg = TSL_CfgOpen(g_file.c_str(), 1);
}

void CmdRebuild(const std::string& text) {
  bool asked = text.empty();
  g_file = asked ? Ask("\nEnter CfgFile PathName:") : text;
  std::string fresh = DefaultNewName(g_file);
  if (asked) {
    char prompt[1200];
    std::snprintf(prompt, sizeof prompt, "\nEnter New CfgFile PathName (%s):", fresh.c_str());
    std::string a = Trim(Ask(prompt));
    if (!a.empty()) fresh = a;
  }
  if (TSL_CfgRebuild(g_file.c_str(), fresh.c_str()) == 0)
    std::printf("New CfgFile %s built from %s\n", fresh.c_str(), g_file.c_str());
}

int Interactive() {
  for (;;) {
    std::printf("\nCommands: QUIT,OPEN,CLOSE,DUMP,TREE,READ,WRITE,DELETE,LOAD,UNLOAD,REBUILD\n");
    std::printf("\n:");
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line)) {
      CloseDb();
      return 0;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = Trim(line);
    auto sp = t.find_first_of(" \t");
    std::string cmd = t.substr(0, sp);
    std::string text = sp == std::string::npos ? "" : Trim(t.substr(sp));
    auto is = [&](const char* w) { return IEquals(cmd, w); };
    auto needOpen = [&]() {
      if (Open()) return true;
      std::printf("\nNo Open File!\n");
      return false;
    };
    if (is("QUIT") || is("EXIT")) {
      CloseDb();
      return 0;
    } else if (cmd == "-v") {
      PrintVersion("\nThe version of cfgtool is %s%s\n");
    } else if (is("OPEN")) {
      // A database still open is closed first, so that no handle is left behind.
      CloseDb();
      g_file = text.empty() ? Ask("\nEnter Filename:") : text;
      g_cfg = TSL_CfgOpen(g_file.c_str(), 1);
      if (Open()) {
        std::printf("\nFile %s Opened!\n", g_file.c_str());
      } else {
        std::printf("\nError opening File %s!\n", g_file.c_str());
        g_cfg = nullptr;
        PrintStatusIfAny();
      }
    } else if (is("CLOSE")) {
      if (!Open())
        std::printf("\nNo Open File!\n");
      else
        CloseDb();
    } else if (is("DUMP")) {
      if (needOpen()) TSL_CfgDump(g_cfg);
    } else if (is("CHECK")) {
      g_file = text.empty() ? Ask("\nEnter Filename:") : text;
      TSL_CfgCheck(g_file.c_str());
      PrintStatusIfAny();
    } else if (is("REBUILD")) {
      CmdRebuild(text);
    } else if (is("LOAD")) {
      if (needOpen()) CmdLoad(text);
    } else if (is("UNLOAD")) {
      if (needOpen()) CmdUnload(text);
    } else if (is("TREE")) {
      if (needOpen()) CmdTree(text);
    } else if (is("READ")) {
      if (needOpen()) CmdRead(text);
    } else if (is("WRITE")) {
      if (needOpen()) CmdWrite(text);
    } else if (is("DELETE")) {
      if (needOpen()) CmdDelete(text);
    } else {
      std::printf("\nUnknown command %s entered!\n", cmd.c_str());
    }
    PrintStatusIfAny();
  }
}

}  // namespace

int main(int argc, char** argv) {
  TSL_TrapSignals("cfgtool");
  if (argc > 1 && std::strcmp(argv[1], "-v") == 0) {
    PrintVersion("\nThe version of cfgtool: %s%s\n");
    return 0;
  }
  int b = Batch(argc, argv);
  std::fflush(stdout);
  if (b > 0) return 0;
  if (b < 0) return b;
  try {
    g_value.assign(kValueSize, 0);
  } catch (...) {
    return -3;
  }
  int rc = Interactive();
  std::fflush(stdout);
  return rc;
}

// The message trace: settings, head lines, data dumps, and the password mask.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string.h>
#include <strings.h>
#include <utility>
#include <vector>

#include "byte_order.h"
#include "msg_internal.h"
#include "session_internal.h"
#include "tsl/bytes.h"

using tsess::Bad;
using tsess::Loc;

namespace {

constexpr const char* kMask = "********";

bool IsSep(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ','; }

bool Same(std::string_view a, const char* b) {
  return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// A key of an alerter action's data that holds a secret (PAGERPW, SMTPPASSWORD): its name,
// less the braces that open the data, ends in PW or PASSWORD.
bool SecretKey(std::string_view tok) {
  while (!tok.empty() && tok.front() == '{') tok.remove_prefix(1);
  auto endsWith = [&](const char* suffix) {
    const size_t n = std::strlen(suffix);
    return tok.size() >= n && strncasecmp(tok.data() + tok.size() - n, suffix, n) == 0;
  };
  return endsWith("PW") || endsWith("PASSWORD");
}

}  // namespace

namespace tsess {

// Passwords appear as "PASSWORD [=] value", "LOGON [=] id + value", "AS id + value" and
// "VLOGINTO qor id value" (the command language's forms), and the console's
// "public=user/value", and "KEY=value" for the keys of an alerter action's data whose names
// end in PW or PASSWORD. A value runs to the next separator or ";", a quoted one to its
// closing quote and one in braces (a parameter list's) to its closing brace, so that
// characters the language would split on are masked too.
std::string MaskPasswords(std::string_view t) {
  const size_t n = t.size();
  auto skip = [&](size_t p) {
    while (p < n && IsSep(t[p])) ++p;
    return p;
  };
  auto tokenEnd = [&](size_t p) {
    if (t[p] == '"') {
      const size_t q = t.find('"', p + 1);
      return q == std::string_view::npos ? n : q + 1;
    }
    if (t[p] == '=' || t[p] == '+' || t[p] == ';') return p + 1;
    while (p < n && !IsSep(t[p]) && std::strchr("=+;\"", t[p]) == nullptr) ++p;
    return p;
  };
  auto valueEnd = [&](size_t p) {
    if (t[p] == '"') return tokenEnd(p);
    // A value in braces (PASSWORD={a b;c}) runs to its closing brace, or to the end.
    if (t[p] == '{') {
      int depth = 0;
      for (size_t q = p; q < n; ++q) {
        if (t[q] == '{') ++depth;
        if (t[q] == '}' && --depth == 0) return q + 1;
      }
      return n;
    }
    while (p < n && !IsSep(t[p]) && t[p] != ';') ++p;
    return p;
  };
  std::vector<std::pair<size_t, size_t>> masked;
  auto maskAt = [&](size_t v, size_t* e) {
    if (v < n && t[v] != ';') {
      *e = valueEnd(v);
      masked.emplace_back(v, *e);
    }
  };
  size_t p = skip(0);
  while (p < n) {
    size_t e = tokenEnd(p);
    const std::string_view tok = t.substr(p, e - p);
    const bool logon = Same(tok, "LOGON") || Same(tok, "AS");
    if (Same(tok, "VLOGINTO")) {
      // VLOGINTO qor id password: the third word.
      size_t q = skip(e);
      for (int w = 0; w < 2 && q < n && t[q] != ';'; ++w) q = skip(tokenEnd(q));
      maskAt(q, &e);
    } else if (Same(tok, "PUBLIC")) {
      // public=user/password (an entity's public login): the text after the "/".
      size_t q = skip(e);
      if (q < n && t[q] == '=') {
        q = skip(q + 1);
        if (q < n && t[q] != ';') {
          // Unquoted, it runs to the ";" that the console puts after it, spaces and all.
          e = t[q] == '{' || t[q] == '"' ? valueEnd(q) : std::min(t.find(';', q), n);
          const bool closed = (t[q] == '{' || t[q] == '"') && e > q + 1 && t[e - 1] == (t[q] == '{' ? '}' : '"');
          const size_t end = closed ? e - 1 : e;
          const size_t slash = t.substr(0, end).find('/', q);
          if (slash != std::string_view::npos && slash + 1 < end) masked.emplace_back(slash + 1, end);
        }
      }
    } else if (SecretKey(tok) && skip(e) < n && t[skip(e)] == '=') {
      // Inside the data's braces a plain value also ends at the closing brace.
      const size_t v = skip(skip(e) + 1);
      if (v < n && t[v] != ';' && t[v] != '}') {
        e = v;
        if (t[v] == '{' || t[v] == '"') e = valueEnd(v);
        else
          while (e < n && !IsSep(t[e]) && t[e] != ';' && t[e] != '}') ++e;
        masked.emplace_back(v, e);
      }
    } else if (Same(tok, "PASSWORD") || logon) {
      size_t q = skip(e);
      if (q < n && t[q] == '=') q = skip(q + 1);
      if (!logon) {
        maskAt(q, &e);
      } else {
        if (q < n && t[q] != ';' && t[q] != '+') q = skip(tokenEnd(q));
        if (q < n && t[q] == '+') maskAt(skip(q + 1), &e);
      }
    }
    p = skip(e);
  }
  std::string out;
  size_t at = 0;
  for (const auto& [b, e] : masked) {
    out.append(t.substr(at, b - at));
    out.append(kMask);
    at = e;
  }
  out.append(t.substr(at));
  return out;
}

}  // namespace tsess

namespace {

// Reads a LONG setting under key, then under LOGFILE/DEFAULT when absent there.
int32_t TraceSetting(HCFG cfg, const std::string& key, const char* name) {
  for (const std::string& k : {key, std::string("LOGFILE/DEFAULT")}) {
    unsigned char buf[4] = {};
    const long r = TSL_CfgRead(cfg, k.c_str(), name, T_LONG, sizeof buf, nullptr, buf, nullptr);
    if (r == 4) return tsl::Load32(buf);
    if (r != -3) return 0;
  }
  return 0;
}

const char* TraceName(long type) {
  switch (type) {
    case TMSG_TYPE_STATUS: return "STATUS";
    case TMSG_TYPE_ATTACH: return "ATTACH";
    case TMSG_TYPE_DETACH: return "DETACH";
    case TMSG_TYPE_RESOLVE: return "RESOLVE";
    case TMSG_TYPE_COMMAND: return "COMMAND";
    case TMSG_TYPE_RESOLVERTN: return "RESOLVERTN";
    case TMSG_TYPE_BEGINSYNCH: return "BEGINSYNCH";
    case TMSG_TYPE_ENDSYNCH: return "ENDSYNCH";
    case TMSG_TYPE_DISCONNECT: return "DISCONNECT";
    case TMSG_TYPE_DICT: return "DICT";
    case TMSG_TYPE_RESULTDICT: return "RESULTDICT";
    case TMSG_TYPE_RESULT: return "RESULT";
    default: return "UNKNOWN";
  }
}

// Where an installation request (700, and its relay 704) holds its password.
constexpr size_t kInstallPasswordAt = 96;
constexpr size_t kInstallPasswordBytes = 32;

// Messages whose data holds a password: traced with their head line only.
bool HoldsPassword(long type) {
  switch (type) {
    case TMSG_TYPE_AGENTLOGIN:
    case TMSG_TYPE_QORLOGIN:
    case TMSG_TYPE_LOGIN:
    case TMSG_TYPE_AUTOVLOGIN:
    case TMSG_TYPE_VLOGIN:
    case TMSG_TYPE_CREDENTIALS_RTN:
      return true;
    default:
      return false;
  }
}

void DumpText(TSL_LOG* log, const unsigned char* data, long length, long limit) {
  // Cut first, then mask: a password cut in two is still masked, and the mask's own
  // length never pushes text out of the dump.
  const auto* c = reinterpret_cast<const char*>(data);
  std::string text = tsess::MaskPasswords(
      std::string_view(c, strnlen(c, static_cast<size_t>(std::min(length, limit)))));
  // Control characters would break the log's lines.
  for (char& ch : text) {
    if (static_cast<unsigned char>(ch) < 32 || ch == 127) ch = '.';
  }
  for (size_t at = 0; at < text.size(); at += 64) TSL_LogWrite(log, 3, "%s", text.substr(at, 64).c_str());
}

void DumpHex(TSL_LOG* log, const unsigned char* data, long length) {
  for (long at = 0; at < length; at += 20) {
    const long count = std::min<long>(20, length - at);
    std::string line;
    char hex[4];
    for (long i = 0; i < 20; ++i) {
      if (i < count) {
        std::snprintf(hex, sizeof hex, "%2X", static_cast<unsigned>(data[at + i]));
        line += hex;
      } else {
        line += "  ";
      }
      if (i % 4 == 3) line += ' ';
    }
    line += ' ';
    for (long i = 0; i < count; ++i) {
      const unsigned char b = data[at + i];
      line += b <= 32 ? '.' : static_cast<char>(b);
    }
    TSL_LogWrite(log, 3, "%s", line.c_str());
  }
}

}  // namespace

int TSESS_SetTraceLog(HTSESS s, TSL_LOG* log) {
  if (Bad(s) || TIPC_IsBadPointer(log)) return -1;
  s->traceLog = log;
  s->traceFlag = 0;
  s->traceBytes = 0;
  if (s->cfg == nullptr) return 0;
  const char* name = TSL_GetLogName(log);
  const std::string key = std::string("LOGFILE/") + (name != nullptr ? name : "");
  s->traceFlag = TraceSetting(s->cfg, key, "MSGTRACE");
  s->traceBytes = TraceSetting(s->cfg, key, "MSGTRACEBYTES");
  return 0;
}

int TSESS_TraceMessage(HTSESS s, const TMSG* msg, const char* direction) {
  if (Bad(s)) {
    TSL_PushStatus(Loc(100, 10), -1, 0, "Invalid HTSESS passed!");
    return -1;
  }
  if (s->traceFlag == 0 || TIPC_IsBadPointer(msg)) return 0;
  TMSG_HEADER h{};
  TMSG_ReadHeader(msg, &h);
  TMSG_TRIPLE to{};
  TMSG_GetDestination(msg, 0, &to);
  TSL_LogWrite(s->traceLog, 3, "***** %s From: %d.%d.%d  To: %d.%d.%d  %s", direction != nullptr ? direction : "",
               h.sender.w[0], h.sender.w[1], h.sender.w[2], to.w[0], to.w[1], to.w[2], TraceName(h.type));
  if (HoldsPassword(h.type)) return 0;
  long length = h.dataLength;
  if (length <= 0 || h.dataOffset < 60 || int64_t{h.dataOffset} + length > h.totalLength) return 0;
  if (s->traceBytes >= 0) length = std::min<long>(length, s->traceBytes);
  if (length == 0) return 0;
  const unsigned char* data = tmsg::Bytes(msg) + h.dataOffset;
  switch (h.type) {
    case TMSG_TYPE_STATUS: {
      if (h.dataLength < TMSG_STATUS_BYTES) return 0;
      const bool big = h.byteOrder == 1;
      const auto* text = reinterpret_cast<const char*>(data + 12);
      std::string t(text, strnlen(text, TSL_STATUS_TEXT_MAX));
      for (char& ch : t) {
        if (static_cast<unsigned char>(ch) < 32) ch = '.';
      }
      TSL_LogWrite(s->traceLog, 3, "%d,%d,%d %s", tsl::LoadOrdered32(data, 0, big), tsl::LoadOrdered32(data, 4, big),
                   tsl::LoadOrdered32(data, 8, big), t.c_str());
      break;
    }
    case TMSG_TYPE_ATTACH:
    case TMSG_TYPE_DETACH:
    case TMSG_TYPE_RESOLVE:
    case TMSG_TYPE_COMMAND:
      DumpText(s->traceLog, data, h.dataLength, length);
      break;
    case TMSG_TYPE_RESOLVERTN:
    case TMSG_TYPE_BEGINSYNCH:
    case TMSG_TYPE_ENDSYNCH:
    case TMSG_TYPE_DISCONNECT:
      break;
    case TMSG_TYPE_INSTALLSERVER:
    case TMSG_TYPE_REQUESTINSTALL: {
      // An installation request carries the remote host's password at bytes 96 to 127.
      std::vector<unsigned char> copy(data, data + length);
      for (size_t i = kInstallPasswordAt; i < copy.size() && i < kInstallPasswordAt + kInstallPasswordBytes; ++i)
        copy[i] = '*';
      DumpHex(s->traceLog, copy.data(), length);
      break;
    }
    default:
      DumpHex(s->traceLog, data, length);
      break;
  }
  return 0;
}

long TSESS_MaskPasswords(const char* text, char* out, long size) {
  const std::string masked = tsess::MaskPasswords(text != nullptr ? text : "");
  if (out != nullptr && size > 0) {
    const size_t n = std::min(masked.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, masked.data(), n);
    out[n] = '\0';
  }
  return static_cast<long>(masked.size());
}

#include "tsl/format.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace tsl {
namespace {

bool IsIntKind(FmtArg::Kind k) { return k == FmtArg::Kind::Int || k == FmtArg::Kind::UInt; }

long long AsSigned(const FmtArg& a) {
  return a.kind == FmtArg::Kind::Int ? a.i : static_cast<long long>(a.u);
}
unsigned long long AsUnsigned(const FmtArg& a) {
  return a.kind == FmtArg::Kind::UInt ? a.u : static_cast<unsigned long long>(a.i);
}

template <class T>
void Append(std::string& out, const char* spec, T value) {
  char buf[512];
  int n = std::snprintf(buf, sizeof buf, spec, value);
  if (n > 0) out.append(buf, std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
}

}  // namespace

namespace {

bool FormatInto(std::string& out, std::string_view fmt, std::span<const FmtArg> args, size_t maxOutput) {
  size_t next = 0;
  auto take = [&](const FmtArg*& a) {
    if (next >= args.size()) return false;
    a = &args[next++];
    return true;
  };
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (out.size() >= maxOutput) break;
    char c = fmt[i];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    // %[flags][width][.precision][length]conversion, rebuilt with our own length modifier.
    std::string spec = "%";
    size_t j = i + 1;
    while (j < fmt.size() && std::strchr("-+ #0'", fmt[j]) != nullptr) spec.push_back(fmt[j++]);
    auto number = [&](bool allowStar) -> bool {
      if (allowStar && j < fmt.size() && fmt[j] == '*') {
        const FmtArg* a = nullptr;
        if (!take(a) || !IsIntKind(a->kind)) return false;
        long long v = AsSigned(*a);
        if (v > 4096) v = 4096;
        if (v < -4096) v = -4096;
        spec += std::to_string(v);
        ++j;
        return true;
      }
      size_t digits = 0;
      while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9') {
        if (++digits > 4) return false;  // widths beyond 9999 are no text of ours
        spec.push_back(fmt[j++]);
      }
      return true;
    };
    if (!number(true)) return false;
    if (j < fmt.size() && fmt[j] == '.') {
      spec.push_back(fmt[j++]);
      if (!number(true)) return false;
    }
    while (j < fmt.size() && std::strchr("hlLqjzt", fmt[j]) != nullptr) ++j;
    if (j >= fmt.size()) return false;
    char conv = fmt[j];
    const FmtArg* a = nullptr;
    switch (conv) {
      case 'd': case 'i':
        if (!take(a) || !IsIntKind(a->kind)) return false;
        Append(out, (spec + "ll" + conv).c_str(), AsSigned(*a));
        break;
      case 'u': case 'x': case 'X': case 'o':
        if (!take(a) || !IsIntKind(a->kind)) return false;
        Append(out, (spec + "ll" + conv).c_str(), AsUnsigned(*a));
        break;
      case 'c':
        if (!take(a) || !IsIntKind(a->kind)) return false;
        Append(out, (spec + 'c').c_str(), static_cast<int>(AsSigned(*a)));
        break;
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        if (!take(a) || a->kind != FmtArg::Kind::Dbl) return false;
        Append(out, (spec + conv).c_str(), a->d);
        break;
      case 's': {
        if (!take(a) || a->kind != FmtArg::Kind::Str) return false;
        const char* s = a->s != nullptr ? a->s : "(null)";
        // Strings go in whole: a 512-byte snprintf buffer must not cut a long path short.
        if (spec == "%") {
          out.append(s, strnlen(s, maxOutput));
        } else {
          std::string buf(maxOutput + 1, '\0');
          int n = std::snprintf(buf.data(), buf.size(), (spec + 's').c_str(), s);
          if (n > 0) out.append(buf.data(), std::min<size_t>(static_cast<size_t>(n), maxOutput));
        }
        break;
      }
      case 'p':
        if (!take(a)) return false;
        if (a->kind == FmtArg::Kind::Ptr || a->kind == FmtArg::Kind::Str) {
          Append(out, (spec + 'p').c_str(), a->kind == FmtArg::Kind::Ptr ? a->p : static_cast<const void*>(a->s));
        } else {
          return false;
        }
        break;
      default:
        return false;  // %n and anything unknown
    }
    i = j;
  }
  if (out.size() > maxOutput) out.resize(maxOutput);
  return true;
}

}  // namespace

bool FormatArgs(std::string& out, std::string_view fmt, std::span<const FmtArg> args, size_t maxOutput) {
  out.clear();
  if (FormatInto(out, fmt, args, maxOutput)) return true;
  out.clear();
  return false;
}

std::string FormatOrLiteral(std::string_view fmt, std::span<const FmtArg> args, size_t maxOutput) {
  std::string out;
  if (!FormatArgs(out, fmt, args, maxOutput)) out.assign(fmt.substr(0, maxOutput));
  return out;
}

}  // namespace tsl

#pragma once
// Checked printf-style formatting for status texts and error reports.
//
// Formats come from code and from errors.txt, a file an administrator can edit, so a
// conversion is only filled when the argument the caller passed has the matching kind.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace tsl {

struct FmtArg {
  enum class Kind : char { None, Int, UInt, Dbl, Str, Ptr };
  Kind kind = Kind::None;
  long long i = 0;
  unsigned long long u = 0;
  double d = 0;
  const char* s = nullptr;
  const void* p = nullptr;
};

template <class T>
FmtArg MakeFmtArg(const T& v) {
  using D = std::decay_t<T>;
  FmtArg a;
  if constexpr (std::is_same_v<D, std::string>) {
    a.kind = FmtArg::Kind::Str;
    a.s = v.c_str();
  } else if constexpr (std::is_same_v<D, char*> || std::is_same_v<D, const char*>) {
    a.kind = FmtArg::Kind::Str;
    a.s = v;
  } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
    a.kind = FmtArg::Kind::Ptr;
  } else if constexpr (std::is_floating_point_v<D>) {
    a.kind = FmtArg::Kind::Dbl;
    a.d = static_cast<double>(v);
  } else if constexpr (std::is_enum_v<D>) {
    a.kind = FmtArg::Kind::Int;
    a.i = static_cast<long long>(v);
  } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
    a.kind = FmtArg::Kind::Int;
    a.i = v;
  } else if constexpr (std::is_integral_v<D>) {
    a.kind = FmtArg::Kind::UInt;
    a.u = v;
  } else if constexpr (std::is_pointer_v<D>) {
    a.kind = FmtArg::Kind::Ptr;
    a.p = static_cast<const void*>(v);
  } else {
    static_assert(sizeof(D) == 0, "unsupported argument type for a status text");
  }
  return a;
}

// Formats fmt with args into out. Returns false, leaving out empty, when a conversion
// does not fit the argument in its place, an argument is missing, or the format holds
// %n. Extra arguments are ignored, as printf does.
// The text is cut at maxOutput bytes.
inline constexpr size_t kFormatDefaultMax = 8192;
bool FormatArgs(std::string& out, std::string_view fmt, std::span<const FmtArg> args,
                size_t maxOutput = kFormatDefaultMax);

// Formats as above; when the conversions do not fit, the format text itself is used.
std::string FormatOrLiteral(std::string_view fmt, std::span<const FmtArg> args,
                            size_t maxOutput = kFormatDefaultMax);

}  // namespace tsl

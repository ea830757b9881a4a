#pragma once
// Dispatch by member number: a table of a control's methods and properties, each with its
// number (its dispatch id), name and, for properties, value type. Names are looked up
// without regard to case; an unknown number answers kOleMemberNotFound.
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vzk/ole/variant.h"

namespace vzk::ole {

// Result codes of dispatch calls and registration.
inline constexpr int32_t kOleOk = 0;
inline constexpr int32_t kOleMemberNotFound = static_cast<int32_t>(0x80020003);
inline constexpr int32_t kOleTypeMismatch = static_cast<int32_t>(0x80020005);
inline constexpr int32_t kOleException = static_cast<int32_t>(0x80020009);
inline constexpr int32_t kOleBadParamCount = static_cast<int32_t>(0x8002000E);
inline constexpr int32_t kOleRegisterTypeLibFailed = static_cast<int32_t>(0x80040200);
inline constexpr int32_t kOleRegisterClassFailed = static_cast<int32_t>(0x80040201);

inline constexpr int32_t kDispidUnknown = -1;

// Stock members keep their numbers.
inline constexpr int32_t kDispidBackColor = -501;
inline constexpr int32_t kDispidRefresh = -550;
inline constexpr int32_t kDispidAboutBox = -552;
inline constexpr int32_t kDispidClick = -600;  // the stock click event

// Ambient properties a host answers.
inline constexpr int32_t kAmbientBackColor = -701;
inline constexpr int32_t kAmbientDisplayName = -702;
inline constexpr int32_t kAmbientFont = -703;
inline constexpr int32_t kAmbientForeColor = -704;
inline constexpr int32_t kAmbientLocaleId = -705;
inline constexpr int32_t kAmbientMessageReflect = -706;
inline constexpr int32_t kAmbientScaleUnits = -707;
inline constexpr int32_t kAmbientTextAlign = -708;
inline constexpr int32_t kAmbientUserMode = -709;
inline constexpr int32_t kAmbientUIDead = -710;
inline constexpr int32_t kAmbientShowGrabHandles = -711;
inline constexpr int32_t kAmbientShowHatching = -712;

enum class InvokeKind { kMethod, kPropertyGet, kPropertyPut };

using Args = std::span<const Variant>;

struct MemberInfo {
  int32_t dispid;
  std::string name;
  bool isProperty;
  VarType type;  // a property's value type
};

class DispatchTable {
 public:
  using Method = std::function<int32_t(Args args, Variant* result)>;
  using Getter = std::function<Variant()>;
  using Setter = std::function<int32_t(const Variant& value)>;

  void AddMethod(int32_t dispid, std::string name, Method m);
  // A property; without a setter it is read-only (a put answers kOleMemberNotFound).
  void AddProperty(int32_t dispid, std::string name, VarType type, Getter get, Setter set = nullptr);

  int32_t Invoke(int32_t dispid, InvokeKind kind, Args args, Variant* result) const;
  int32_t IdOfName(std::string_view name) const;
  std::vector<MemberInfo> Members() const;

 private:
  struct Entry {
    MemberInfo info;
    Method method;
    Getter get;
    Setter set;
  };
  std::map<int32_t, Entry> entries_;
};

// Argument helpers for methods: kOleBadParamCount for a missing argument, kOleTypeMismatch
// for one of another type, kOleOk otherwise.
int32_t ArgCount(Args args, size_t expected);
int32_t ArgInt32(Args args, size_t i, int32_t* out);
int32_t ArgIntPtr(Args args, size_t i, intptr_t* out);
int32_t ArgString(Args args, size_t i, std::string* out);

}  // namespace vzk::ole

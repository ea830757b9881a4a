#include "vzk/ole/dispatch.h"

#include <strings.h>

namespace vzk::ole {

void DispatchTable::AddMethod(int32_t dispid, std::string name, Method m) {
  Entry e;
  e.info = MemberInfo{dispid, std::move(name), false, VarType::kEmpty};
  e.method = std::move(m);
  entries_[dispid] = std::move(e);
}

void DispatchTable::AddProperty(int32_t dispid, std::string name, VarType type, Getter get, Setter set) {
  Entry e;
  e.info = MemberInfo{dispid, std::move(name), true, type};
  e.get = std::move(get);
  e.set = std::move(set);
  entries_[dispid] = std::move(e);
}

int32_t DispatchTable::Invoke(int32_t dispid, InvokeKind kind, Args args, Variant* result) const {
  if (result != nullptr) *result = Variant();
  auto it = entries_.find(dispid);
  if (it == entries_.end()) return kOleMemberNotFound;
  const Entry& e = it->second;
  if (!e.info.isProperty) {
    if (kind != InvokeKind::kMethod || !e.method) return kOleMemberNotFound;
    Variant ignored;
    return e.method(args, result != nullptr ? result : &ignored);
  }
  switch (kind) {
    case InvokeKind::kPropertyGet:
      if (!args.empty()) return kOleBadParamCount;
      if (!e.get) return kOleMemberNotFound;
      if (result != nullptr) *result = e.get();
      return kOleOk;
    case InvokeKind::kPropertyPut:
      if (args.size() != 1) return kOleBadParamCount;
      if (!e.set) return kOleMemberNotFound;
      return e.set(args[0]);
    default: return kOleMemberNotFound;
  }
}

int32_t DispatchTable::IdOfName(std::string_view name) const {
  const std::string n(name);
  for (auto& [id, e] : entries_)
    if (strcasecmp(e.info.name.c_str(), n.c_str()) == 0) return id;
  return kDispidUnknown;
}

std::vector<MemberInfo> DispatchTable::Members() const {
  std::vector<MemberInfo> out;
  for (auto& [id, e] : entries_) out.push_back(e.info);
  return out;
}

int32_t ArgCount(Args args, size_t expected) { return args.size() == expected ? kOleOk : kOleBadParamCount; }

int32_t ArgInt32(Args args, size_t i, int32_t* out) {
  if (i >= args.size()) return kOleBadParamCount;
  return args[i].ToInt32(out) ? kOleOk : kOleTypeMismatch;
}

int32_t ArgIntPtr(Args args, size_t i, intptr_t* out) {
  if (i >= args.size()) return kOleBadParamCount;
  return args[i].ToIntPtr(out) ? kOleOk : kOleTypeMismatch;
}

int32_t ArgString(Args args, size_t i, std::string* out) {
  if (i >= args.size()) return kOleBadParamCount;
  const std::string* s = args[i].AsString();
  if (s == nullptr) return kOleTypeMismatch;
  *out = *s;
  return kOleOk;
}

}  // namespace vzk::ole

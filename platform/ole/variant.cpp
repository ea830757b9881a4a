/*
 * Holds one value of several kinds and converts between them only where the rules here allow it.
 * The factories set the kind by choosing what v_ stores, and the conversions ask type() for it.
 * Integer reads go through ToIntPtr, the widest form, and are then checked against the narrower
 * range; a refused conversion returns false and leaves the output untouched.
 */
#include "vzk/ole/variant.h"

#include <limits>

namespace vzk::ole {

const char* VarTypeName(VarType t) {
  switch (t) {
    case VarType::kEmpty: return "empty";
    case VarType::kInt16: return "16-bit integer";
    case VarType::kInt32: return "32-bit integer";
    case VarType::kIntPtr: return "pointer-sized integer";
    case VarType::kFloat: return "float";
    case VarType::kDouble: return "double";
    case VarType::kBool: return "boolean";
    case VarType::kString: return "string";
    case VarType::kFont: return "font";
  }
  // Reached for a value outside the enumerators. With no default case above, a compiler can warn
  // when a new kind lacks a name.
  return "unknown";
}

Variant Variant::Int16(int16_t v) {
  Variant r;
  r.v_ = v;
  return r;
}
Variant Variant::Int32(int32_t v) {
  Variant r;
  r.v_ = v;
  return r;
}
Variant Variant::IntPtr(intptr_t v) {
  Variant r;
  // The PtrInt wrapper keeps this kind apart from Int32 even where intptr_t and int32_t are the
  // same type.
  r.v_ = PtrInt{v};
  return r;
}
Variant Variant::Float(float v) {
  Variant r;
  r.v_ = v;
  return r;
}
Variant Variant::Double(double v) {
  Variant r;
  r.v_ = v;
  return r;
}
Variant Variant::Bool(bool v) {
  Variant r;
  r.v_ = v;
  return r;
}
Variant Variant::String(std::string v) {
  Variant r;
  r.v_ = std::move(v);
  return r;
}
Variant Variant::Font(std::shared_ptr<FontObject> f) {
  Variant r;
  r.v_ = std::move(f);
  return r;
}

bool Variant::ToIntPtr(intptr_t* out) const {
  switch (type()) {
    case VarType::kInt16: *out = std::get<int16_t>(v_); return true;
    case VarType::kInt32: *out = std::get<int32_t>(v_); return true;
    case VarType::kIntPtr: *out = std::get<PtrInt>(v_).v; return true;
    // True becomes -1, which fits the narrower integers as well.
    case VarType::kBool: *out = std::get<bool>(v_) ? -1 : 0; return true;
    default: return false;
  }
}

bool Variant::ToInt32(int32_t* out) const {
  intptr_t v = 0;
  if (!ToIntPtr(&v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return false;
  *out = static_cast<int32_t>(v);
  return true;
}

bool Variant::ToInt16(int16_t* out) const {
  intptr_t v = 0;
  // For example 70000 passes ToIntPtr but exceeds 32767, so it is refused here.
  if (!ToIntPtr(&v) || v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
    return false;
  *out = static_cast<int16_t>(v);
  return true;
}

bool Variant::ToDouble(double* out) const {
  switch (type()) {
    case VarType::kFloat: *out = std::get<float>(v_); return true;
    case VarType::kDouble: *out = std::get<double>(v_); return true;
    default: {
      intptr_t v = 0;
      // ToIntPtr would accept a boolean and give -1.0, so that kind is turned away first.
      if (type() == VarType::kBool || !ToIntPtr(&v)) return false;
      *out = static_cast<double>(v);
      return true;
    }
  }
}

bool Variant::ToFloat(float* out) const {
  double d = 0;
  if (!ToDouble(&d)) return false;
  *out = static_cast<float>(d);
  return true;
}

bool Variant::ToBool(bool* out) const {
  if (type() == VarType::kBool) {
    *out = std::get<bool>(v_);
    return true;
  }
  intptr_t v = 0;
  // Strings, fonts, floats and empty values fail here.
  if (!ToIntPtr(&v)) return false;
  *out = v != 0;
  return true;
}

// The pointer leads into this variant and is valid only while it keeps that string; null for other
// kinds.
const std::string* Variant::AsString() const { return std::get_if<std::string>(&v_); }

std::shared_ptr<FontObject> Variant::AsFont() const {
  const auto* f = std::get_if<std::shared_ptr<FontObject>>(&v_);
  return f != nullptr ? *f : nullptr;
}

// Kinds must match before values are compared; fonts are equal when they are the same object.
bool Variant::operator==(const Variant& o) const { return v_ == o.v_; }

}  // namespace vzk::ole

#pragma once
// The small variant of dispatch calls: empty, 16- and 32-bit integers, a pointer-sized
// integer (addresses handed over as "long" keep every bit), float, double, boolean, string
// (bytes, shown as UTF-8) and font object.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace vzk::ole {

class FontObject;

enum class VarType { kEmpty, kInt16, kInt32, kIntPtr, kFloat, kDouble, kBool, kString, kFont };

const char* VarTypeName(VarType t);

class Variant {
 public:
  Variant() = default;
  static Variant Int16(int16_t v);
  static Variant Int32(int32_t v);
  static Variant IntPtr(intptr_t v);
  static Variant Pointer(const void* p) { return IntPtr(reinterpret_cast<intptr_t>(p)); }
  static Variant Float(float v);
  static Variant Double(double v);
  static Variant Bool(bool v);
  static Variant String(std::string v);
  static Variant Font(std::shared_ptr<FontObject> f);

  VarType type() const { return static_cast<VarType>(v_.index()); }
  bool IsEmpty() const { return type() == VarType::kEmpty; }

  // Conversions that keep the value: false (and *out untouched) when this variant cannot be
  // read as that type. Integers widen; a pointer-sized value narrows to 32 bits only when
  // it fits; booleans read as 0 or -1 for integers.
  bool ToInt16(int16_t* out) const;
  bool ToInt32(int32_t* out) const;
  bool ToIntPtr(intptr_t* out) const;
  bool ToDouble(double* out) const;
  bool ToFloat(float* out) const;
  bool ToBool(bool* out) const;
  const std::string* AsString() const;
  std::shared_ptr<FontObject> AsFont() const;
  template <class T>
  T* AsPointer() const {
    intptr_t v = 0;
    return ToIntPtr(&v) ? reinterpret_cast<T*>(v) : nullptr;
  }

  bool operator==(const Variant& o) const;

 private:
  struct PtrInt {
    intptr_t v;
    bool operator==(const PtrInt& o) const { return v == o.v; }
  };
  std::variant<std::monostate, int16_t, int32_t, PtrInt, float, double, bool, std::string, std::shared_ptr<FontObject>> v_;
};

}  // namespace vzk::ole

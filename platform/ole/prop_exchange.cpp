/*
 * Moves a control's properties between its members, a bag of named values and an archive. A
 * control calls PropExchange with each property's name and default, and the mode decides whether
 * the member is written to the bag, filled from it or reset. PropertyBag then turns the whole map
 * into bytes as a version, a count and the entries, and Load must read the fields in exactly the
 * order Save writes them. Archive errors stick in the archive, so several reads may run before one
 * ok() check.
 */
#include "vzk/ole/prop_exchange.h"

#include "vzk/ui/archive.h"

namespace vzk::ole {

namespace {

// Each value in the archive: its type as a byte, then the value.
constexpr size_t kSmallestEntry = 2;  // an empty name and a type byte

// The 64-bit size goes out as two 32-bit halves, low half first: 8 points is 80,000, so the halves
// are 80,000 and 0. The styles share one byte, so italic with strikethrough is 1 | 4 = 5.
void SaveFont(vzk::ui::Archive& ar, const FontDesc& d) {
  ar.WriteString(d.face);
  ar.WriteUInt32(static_cast<uint32_t>(static_cast<uint64_t>(d.size)));
  ar.WriteUInt32(static_cast<uint32_t>(static_cast<uint64_t>(d.size) >> 32));
  ar.WriteInt16(d.weight);
  ar.WriteByte(static_cast<uint8_t>((d.italic ? 1 : 0) | (d.underline ? 2 : 0) | (d.strikethrough ? 4 : 0)));
  ar.WriteInt16(d.charset);
}

// On false, *d may be partly overwritten, so the caller must drop it.
bool LoadFont(vzk::ui::Archive& ar, FontDesc* d) {
  uint32_t lo = 0, hi = 0;
  uint8_t flags = 0;
  ar.ReadString(d->face);
  ar.ReadUInt32(lo);
  ar.ReadUInt32(hi);
  ar.ReadInt16(d->weight);
  ar.ReadByte(flags);
  ar.ReadInt16(d->charset);
  d->size = static_cast<int64_t>(static_cast<uint64_t>(hi) << 32 | lo);
  d->italic = (flags & 1) != 0;
  d->underline = (flags & 2) != 0;
  d->strikethrough = (flags & 4) != 0;
  return ar.ok();
}

}  // namespace

void PropertyBag::Save(vzk::ui::Archive& ar) const {
  ar.WriteInt32(version);
  ar.WriteInt32(static_cast<int32_t>(values.size()));
  for (auto& [name, v] : values) {
    ar.WriteString(name);
    ar.WriteByte(static_cast<uint8_t>(v.type()));
    switch (v.type()) {
      case VarType::kInt16: {
        int16_t x = 0;
        v.ToInt16(&x);
        ar.WriteInt16(x);
        break;
      }
      case VarType::kInt32: {
        int32_t x = 0;
        v.ToInt32(&x);
        ar.WriteInt32(x);
        break;
      }
      case VarType::kBool: {
        bool b = false;
        v.ToBool(&b);
        ar.WriteByte(b ? 1 : 0);
        break;
      }
      // A float is widened to a double here; the type byte still says kFloat, which lets Load
      // narrow it back.
      case VarType::kFloat:
      case VarType::kDouble: {
        double d = 0;
        v.ToDouble(&d);
        ar.WriteDouble(d);
        break;
      }
      case VarType::kString: ar.WriteString(*v.AsString()); break;
      // A font variant holding a null pointer is stored as the default FontDesc, so the reader
      // still finds a full font record.
      case VarType::kFont: SaveFont(ar, v.AsFont() != nullptr ? v.AsFont()->Desc() : FontDesc()); break;
      default: break;  // empty, and addresses, which mean nothing in another process
    }
  }
}

// Values load all or none: a failure anywhere leaves the map empty, though version may already
// have been replaced.
bool PropertyBag::Load(vzk::ui::Archive& ar) {
  values.clear();
  int32_t count = 0;
  ar.ReadInt32(version);
  ar.ReadInt32(count);
  if (!ar.ok()) return false;
  // Bounds the count by the bytes left before looping: with 20 bytes remaining, at most 10 entries
  // are accepted. The sign is tested first because a negative count would become a huge size_t.
  if (count < 0 || static_cast<size_t>(count) > ar.remaining() / kSmallestEntry) {
    ar.Fail("property bag claims " + std::to_string(count) + " values in " + std::to_string(ar.remaining()) +
            " bytes");
    return false;
  }
  for (int32_t i = 0; i < count && ar.ok(); ++i) {
    std::string name;
    uint8_t type = 0;
    ar.ReadString(name);
    ar.ReadByte(type);
    // Without this stop, a failed read would leave type at 0, which is a valid kEmpty.
    if (!ar.ok()) break;
    Variant v;
    switch (static_cast<VarType>(type)) {
      case VarType::kEmpty: break;
      case VarType::kInt16: {
        int16_t x = 0;
        ar.ReadInt16(x);
        v = Variant::Int16(x);
        break;
      }
      case VarType::kInt32: {
        int32_t x = 0;
        ar.ReadInt32(x);
        v = Variant::Int32(x);
        break;
      }
      case VarType::kBool: {
        uint8_t b = 0;
        ar.ReadByte(b);
        v = Variant::Bool(b != 0);
        break;
      }
      case VarType::kFloat:
      case VarType::kDouble: {
        double d = 0;
        ar.ReadDouble(d);
        v = static_cast<VarType>(type) == VarType::kFloat ? Variant::Float(static_cast<float>(d)) : Variant::Double(d);
        break;
      }
      case VarType::kString: {
        std::string s;
        ar.ReadString(s);
        v = Variant::String(std::move(s));
        break;
      }
      case VarType::kFont: {
        FontDesc d;
        if (LoadFont(ar, &d)) v = Variant::Font(FontObject::Create(d));
        break;
      }
      default:
        ar.Fail("property " + name + " has an unknown value type " + std::to_string(type));
        break;
    }
    // A name that occurs twice keeps its last value.
    if (ar.ok()) values[name] = std::move(v);
  }
  if (!ar.ok()) values.clear();
  return ar.ok();
}

// The pointer refers into the bag's map, so it lasts only as long as that entry. Null means no bag
// or no such name, which callers treat as a normal absence and not as an error.
const Variant* PropExchange::Stored(const std::string& name) const {
  if (bag_ == nullptr) return nullptr;
  auto it = bag_->values.find(name);
  return it == bag_->values.end() ? nullptr : &it->second;
}

void PropExchange::Version(int32_t& version, int32_t defaultVersion) {
  switch (mode_) {
    case Mode::kSave:
      if (bag_ != nullptr) bag_->version = version;
      break;
    // Version 0 counts as none stored, since that is what a fresh bag holds.
    case Mode::kLoad: version = bag_ != nullptr && bag_->version != 0 ? bag_->version : defaultVersion; break;
    case Mode::kReset: version = defaultVersion; break;
  }
}

bool PropExchange::Long(const std::string& name, int32_t& value, int32_t defaultValue) {
  return Scalar<int32_t>(name, value, defaultValue, &Variant::Int32, &Variant::ToInt32);
}

bool PropExchange::Short(const std::string& name, int16_t& value, int16_t defaultValue) {
  return Scalar<int16_t>(name, value, defaultValue, &Variant::Int16, &Variant::ToInt16);
}

bool PropExchange::Bool(const std::string& name, bool& value, bool defaultValue) {
  return Scalar<bool>(name, value, defaultValue, &Variant::Bool, &Variant::ToBool);
}

bool PropExchange::Double(const std::string& name, double& value, double defaultValue) {
  return Scalar<double>(name, value, defaultValue, &Variant::Double, &Variant::ToDouble);
}

// Written out instead of using Scalar because AsString returns a pointer and does not fill an
// output.
bool PropExchange::String(const std::string& name, std::string& value, const std::string& defaultValue) {
  if (mode_ == Mode::kSave) {
    if (bag_ != nullptr) bag_->values[name] = Variant::String(value);
    return true;
  }
  const Variant* v = mode_ == Mode::kLoad ? Stored(name) : nullptr;
  // Both cases take the default, but only a value of another type returns false; a missing one
  // returns true.
  if (v == nullptr || v->AsString() == nullptr) {
    value = defaultValue;
    return v == nullptr;
  }
  value = *v->AsString();
  return true;
}

bool PropExchange::Font(const std::string& name, std::shared_ptr<FontObject>& font, const FontDesc& defaultValue) {
  if (mode_ == Mode::kSave) {
    // The bag gets a clone, so later changes to the control's font do not reach the saved value.
    if (bag_ != nullptr) bag_->values[name] = Variant::Font(font != nullptr ? font->Clone() : FontObject::Create(defaultValue));
    return true;
  }
  const Variant* v = mode_ == Mode::kLoad ? Stored(name) : nullptr;
  const bool usable = v != nullptr && v->AsFont() != nullptr;
  // The new object has no listeners, so a control that wants change notices must call Advise on it
  // after each load or reset.
  font = FontObject::Create(usable ? v->AsFont()->Desc() : defaultValue);
  return usable || v == nullptr;
}

}  // namespace vzk::ole

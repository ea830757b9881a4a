#pragma once
// Property exchange: one function of a control names each persistent property with its
// default; the same function loads the properties from a bag, saves them into it, or resets
// them to their defaults. A bag keeps named values and a version and is written to and read
// from an archive.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "vzk/ole/font_object.h"
#include "vzk/ole/variant.h"

namespace vzk::ui {
class Archive;
}

namespace vzk::ole {

class PropertyBag {
 public:
  int32_t version = 0;
  std::map<std::string, Variant> values;

  void Save(vzk::ui::Archive& ar) const;
  // False (the archive failed with the reason) for data that is not a bag.
  bool Load(vzk::ui::Archive& ar);
};

class PropExchange {
 public:
  enum class Mode { kLoad, kSave, kReset };
  PropExchange(Mode mode, PropertyBag* bag) : mode_(mode), bag_(bag) {}

  Mode mode() const { return mode_; }
  bool IsLoading() const { return mode_ != Mode::kSave; }

  // The version of the properties: load reads the stored one (the default when none is
  // stored), save stores version, reset takes the default.
  void Version(int32_t& version, int32_t defaultVersion);

  // Each returns false when a stored value was of another type (the default is taken then).
  bool Long(const std::string& name, int32_t& value, int32_t defaultValue);
  bool Short(const std::string& name, int16_t& value, int16_t defaultValue);
  bool Bool(const std::string& name, bool& value, bool defaultValue);
  bool Double(const std::string& name, double& value, double defaultValue);
  bool String(const std::string& name, std::string& value, const std::string& defaultValue);
  // Loading and resetting make a new font object for the property.
  bool Font(const std::string& name, std::shared_ptr<FontObject>& font, const FontDesc& defaultValue);

 private:
  const Variant* Stored(const std::string& name) const;
  // The exchange of one value that a variant holds as T.
  template <class T>
  bool Scalar(const std::string& name, T& value, T defaultValue, Variant (*make)(T),
              bool (Variant::*read)(T*) const) {
    if (mode_ == Mode::kSave) {
      if (bag_ != nullptr) bag_->values[name] = make(value);
      return true;
    }
    const Variant* v = mode_ == Mode::kLoad ? Stored(name) : nullptr;
    if (v == nullptr || !(v->*read)(&value)) {
      value = defaultValue;
      return v == nullptr;
    }
    return true;
  }
  Mode mode_;
  PropertyBag* bag_;
};

}  // namespace vzk::ole

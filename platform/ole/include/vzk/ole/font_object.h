#pragma once
// Font objects of controls and their hosts: face, size in points times 10,000 (a 64-bit
// integer), weight, italic, underline, strikethrough and character set, with change notices
// to whoever listens (a control redraws when its font changes). A setting the object cannot
// take is refused (false) and changes nothing.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vzk::ole {

// The member numbers a change notice names.
enum : int32_t {
  kFontName = 0,
  kFontSize = 2,
  kFontBold = 3,
  kFontItalic = 4,
  kFontUnderline = 5,
  kFontStrikethrough = 6,
  kFontWeight = 7,
  kFontCharset = 8,
};

inline constexpr int64_t kFontSizeUnit = 10000;  // a size of 8 points is 80,000
inline constexpr size_t kFontMaxFaceLength = 31;

struct FontDesc {
  std::string face = "Arial";
  int64_t size = 8 * kFontSizeUnit;
  int16_t weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  int16_t charset = 0;
  bool operator==(const FontDesc&) const = default;
};

class FontObject {
 public:
  explicit FontObject(FontDesc desc = FontDesc());
  static std::shared_ptr<FontObject> Create(FontDesc desc = FontDesc()) {
    return std::make_shared<FontObject>(std::move(desc));
  }

  const FontDesc& Desc() const { return desc_; }
  const std::string& Name() const { return desc_.face; }
  int64_t Size() const { return desc_.size; }
  double PointSize() const { return static_cast<double>(desc_.size) / kFontSizeUnit; }
  int16_t Weight() const { return desc_.weight; }
  bool Bold() const { return desc_.weight >= 600; }
  bool Italic() const { return desc_.italic; }
  bool Underline() const { return desc_.underline; }
  bool Strikethrough() const { return desc_.strikethrough; }
  int16_t Charset() const { return desc_.charset; }

  bool SetName(const std::string& face);  // 1 to 31 characters
  bool SetSize(int64_t size);             // above 0, at most 1,638 points
  bool SetWeight(int16_t weight);         // 0 to 1000
  bool SetBold(bool bold);                // weight 700 or 400
  bool SetItalic(bool on);
  bool SetUnderline(bool on);
  bool SetStrikethrough(bool on);
  bool SetCharset(int16_t charset);
  // Every setting of desc, each refused one left as it was; false when any was refused.
  bool Assign(const FontDesc& desc);

  std::shared_ptr<FontObject> Clone() const { return Create(desc_); }

  // Listeners get the member number of each change. Returns a cookie for Unadvise.
  int Advise(std::function<void(int32_t member)> onChange);
  void Unadvise(int cookie);

 private:
  void Changed(int32_t member);
  FontDesc desc_;
  std::map<int, std::function<void(int32_t)>> listeners_;
  int nextCookie_ = 1;
};

}  // namespace vzk::ole

#include "vzk/ole/font_object.h"

namespace vzk::ole {

FontObject::FontObject(FontDesc desc) : desc_(std::move(desc)) {}

void FontObject::Changed(int32_t member) {
  // A copy: a listener may unadvise itself.
  auto listeners = listeners_;
  for (auto& [cookie, f] : listeners) f(member);
}

bool FontObject::SetName(const std::string& face) {
  if (face.empty() || face.size() > kFontMaxFaceLength) return false;
  if (face != desc_.face) {
    desc_.face = face;
    Changed(kFontName);
  }
  return true;
}

bool FontObject::SetSize(int64_t size) {
  if (size <= 0 || size > 1638 * kFontSizeUnit) return false;
  if (size != desc_.size) {
    desc_.size = size;
    Changed(kFontSize);
  }
  return true;
}

bool FontObject::SetWeight(int16_t weight) {
  if (weight < 0 || weight > 1000) return false;
  if (weight != desc_.weight) {
    desc_.weight = weight;
    Changed(kFontWeight);
  }
  return true;
}

bool FontObject::SetBold(bool bold) {
  if (bold == Bold()) return true;
  desc_.weight = bold ? 700 : 400;
  Changed(kFontBold);
  return true;
}

bool FontObject::SetItalic(bool on) {
  if (on != desc_.italic) {
    desc_.italic = on;
    Changed(kFontItalic);
  }
  return true;
}

bool FontObject::SetUnderline(bool on) {
  if (on != desc_.underline) {
    desc_.underline = on;
    Changed(kFontUnderline);
  }
  return true;
}

bool FontObject::SetStrikethrough(bool on) {
  if (on != desc_.strikethrough) {
    desc_.strikethrough = on;
    Changed(kFontStrikethrough);
  }
  return true;
}

bool FontObject::SetCharset(int16_t charset) {
  if (charset < 0 || charset > 255) return false;
  if (charset != desc_.charset) {
    desc_.charset = charset;
    Changed(kFontCharset);
  }
  return true;
}

bool FontObject::Assign(const FontDesc& d) {
  bool ok = SetName(d.face);
  ok = SetSize(d.size) && ok;
  ok = SetWeight(d.weight) && ok;
  ok = SetItalic(d.italic) && ok;
  ok = SetUnderline(d.underline) && ok;
  ok = SetStrikethrough(d.strikethrough) && ok;
  ok = SetCharset(d.charset) && ok;
  return ok;
}

int FontObject::Advise(std::function<void(int32_t)> onChange) {
  const int cookie = nextCookie_++;
  listeners_[cookie] = std::move(onChange);
  return cookie;
}

void FontObject::Unadvise(int cookie) { listeners_.erase(cookie); }

}  // namespace vzk::ole

/*
 * Converts a font object to and from a one-line text of seven named values, with the 64-bit size
 * split into two 32-bit halves. GetFontStruct writes the text and SetFontStruct reads it back,
 * showing a message to the owner when it refuses something.
 */
#include "tarnctl/font_struct.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "tarnctl/settings_frame.h"

namespace tarnctl {

namespace {

constexpr size_t kValueWidth = 1022;

// A decimal number as atol reads it, false when it does not fit 32 bits.
bool Long32(const std::string& text, int64_t low, int64_t high, int64_t* out) {
  // strtoll does not reset errno on success, so a stale ERANGE would refuse a good number.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  // The caller's bounds decide the range, 16 bits for the weight. Text without digits reads as 0
  // and passes if 0 is in range.
  if (errno == ERANGE || v < low || v > high) return false;
  *out = v;
  return true;
}

}  // namespace

bool GetFontStruct(const vzk::ole::FontObject* font, std::string* out) {
  if (font == nullptr || out == nullptr) return false;
  // The low half is written unsigned and the high half signed: a size of -1 gives
  // SIZELO=4294967295 and SIZEHI=-1, while 120000 gives 120000 and 0.
  const uint64_t size = static_cast<uint64_t>(font->Size());
  const uint32_t lo = static_cast<uint32_t>(size & 0xFFFFFFFFu);
  const int32_t hi = static_cast<int32_t>(static_cast<uint32_t>(size >> 32));
  *out = "{NAME=" + font->Name() + ";SIZELO=" + std::to_string(lo) + ";SIZEHI=" + std::to_string(hi) +
         ";WEIGHT=" + std::to_string(font->Weight()) + ";ITALIC=" + std::to_string(font->Italic() ? 1 : 0) +
         ";UNDERLINE=" + std::to_string(font->Underline() ? 1 : 0) +
         ";STRIKETHROUGH=" + std::to_string(font->Strikethrough() ? 1 : 0) + "}";
  return true;
}

bool SetFontStruct(vzk::ole::FontObject* font, const std::string& text, QWidget* owner) {
  const SettingsList list(text, kValueWidth);
  if (!list.ok()) {
    ShowSettingsMessage(owner, "Failed to parse FONTSTRUCT!");
    return false;
  }
  static const char* const kKeys[] = {"NAME", "SIZELO", "SIZEHI", "WEIGHT", "ITALIC", "UNDERLINE", "STRIKETHROUGH"};
  std::string v[7];
  // All seven values are fetched before the font is touched, so a missing key leaves it unchanged.
  // After that the setters run one by one, and a refusal keeps what was already set.
  for (int i = 0; i < 7; ++i) {
    if (!list.Value(kKeys[i], 0, &v[i])) {
      ShowSettingsMessage(owner, std::string("Failed to parse FONTSTRUCT,\n") + kKeys[i] + " not found!");
      return false;
    }
  }
  auto refused = [&](const char* what) {
    ShowSettingsMessage(owner, std::string("Failed to set Font ") + what + "!");
    return false;
  };
  if (font == nullptr || !font->SetName(v[0])) return refused("NAME");
  // The low half is read as a decimal fraction and truncated; a value outside 32 bits
  // cannot be a half of the size.
  const double lo = std::strtod(v[1].c_str(), nullptr);
  int64_t hi = 0;
  // The low half may be spelled signed or unsigned: "-1" and "4294967295" both give the same 32
  // bits.
  if (!std::isfinite(lo) || lo <= -2147483649.0 || lo >= 4294967296.0 ||
      !Long32(v[2], std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), &hi))
    return refused("SIZE");
  // Goes through int64_t because converting a negative double straight to an unsigned type is
  // undefined.
  const uint32_t low = static_cast<uint32_t>(static_cast<int64_t>(lo));
  const int64_t size = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(hi)) << 32) | low);
  if (!font->SetSize(size)) return refused("SIZE");
  int64_t weight = 0;
  if (!Long32(v[3], std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(), &weight) ||
      !font->SetWeight(static_cast<int16_t>(weight)))
    return refused("WEIGHT");
  const struct {
    const char* what;
    bool (vzk::ole::FontObject::*set)(bool);
    const std::string& value;
  } flags[] = {{"ITALIC", &vzk::ole::FontObject::SetItalic, v[4]},
               {"UNDERLINE", &vzk::ole::FontObject::SetUnderline, v[5]},
               {"STRIKETHROUGH", &vzk::ole::FontObject::SetStrikethrough, v[6]}};
  // Any nonzero number turns a flag on; text without a leading number reads as 0 and turns it off.
  for (const auto& f : flags) {
    if (!(font->*f.set)(std::atol(f.value.c_str()) != 0)) return refused(f.what);
  }
  return true;
}

}  // namespace tarnctl

#pragma once
// The fields of the server identity page.
namespace tsetup {

inline constexpr int kFieldName = 1000;
inline constexpr int kFieldSerial = 1001;
inline constexpr int kFieldDomain = 1002;
inline constexpr int kFieldPort = 1003;

// 1 when every character of text is a letter or digit, "-" or "_" (an empty text passes);
// otherwise minus the index of the first other character (0 for the first).
int VerifyQorNameChars(const char* text);

}  // namespace tsetup

#pragma once
// The password scrambler: hides stored and transmitted private values from casual reading
// by combining them with key texts, and writes scrambled bytes as text (two characters a
// byte). It is not a cipher.
//
// The four key texts are one setting of the whole system: built-in defaults, unless the
// environment variable VZK_SCRAMBLER_KEYS_FILE names a readable file whose first four
// lines are four non-empty key texts (each cut at 19 characters). The setting is read
// once, on first use.

inline constexpr int TSL_SCRAMBLER_KEYS = 4;
inline constexpr int TSL_SCRAMBLER_KEY_MAX = 19;

// XORs byte i of buffer with key character i modulo the key's length; an empty or NULL
// key leaves the buffer unchanged.
void TSL_Crypt(void* buffer, long length, const char* key);

// TSL_Crypt with key text index (0 to 3); -1 (buffer unchanged) for another index.
long TSL_CryptString(void* buffer, long length, long index);

// The text form of length bytes, NUL-terminated: text must hold 2 * length + 1 bytes.
// Returns 2 * length.
long TSL_ByteBufferToAsciz(const void* bytes, long length, char* text);

// Decodes a text form into bytes, which must hold (strlen(text) + 1) / 2 bytes. Returns
// the number of bytes; nothing is written after them.
long TSL_AscizToByteBuffer(const char* text, void* bytes);

// Scrambles a copy of value with key 0 and then key 1 and writes its text form (text
// holds 2 * length + 1 bytes); the text length, or -1.
long TSL_CryptStringAsciz(const void* value, long length, char* text);
// Decodes and unscrambles; value holds (strlen(text) + 1) / 2 bytes. The byte count.
long TSL_DecryptStringAsciz(const char* text, void* value);

// As above with the keys named by the decimal digits of digits, in their order. -1 when
// digits holds a character that is not a digit or names no key (4 to 9), before anything
// is written.
long TSL_CryptStringAscizEx(const void* value, long length, char* text, const char* digits);
long TSL_DecryptStringAscizEx(const char* text, void* value, const char* digits);

// The key digits of the mail password that the alerter hands to tmail (tmail's -p1 value,
// or VZK_TMAIL_P1): the alerter scrambles with them and tmail unscrambles. They hide the
// password from a casual look only; what keeps it private is that it never stands in an
// argument vector.
inline constexpr const char* TSL_MAIL_PASSWORD_KEY = "31";

// Data strings: parameter lists in which !NAME={value} is to be hidden as ~NAME={text
// form}. out must hold 2 * strlen(text) + 1 bytes when hiding, strlen(text) + 1 when
// revealing. 0.
long TSL_EncryptDataString(const char* text, char* out);
long TSL_DecryptDataString(const char* text, char* out);

// Reveals one encoded value of length characters into out (NUL-terminated); the number
// of bytes revealed.
long TSL__DecryptDataStringValue(const char* text, long length, char* out);

// A value transform of the data-string walk: reads length characters of text, writes its
// result to out and returns the number of characters written.
using TSL_DataStringTransform = long (*)(const char* text, long length, char* out);

// The walk shared by the two data-string functions: parameters whose name begins with
// marker get replacement (0 for none) in its place and their braced value transformed.
long TSL__ProcessDataString(const char* text, char* out, char marker, char replacement,
                            TSL_DataStringTransform transform);

#pragma once
// The console's option reader, a CRC-16, the host's name and operating-system version,
// and the hooks of the raw-socket ping.
#include <cstdint>

// The letter of the option with that index (0 first) in text, its value copied into
// value (at most size - 1 characters, blanks trimmed, "--" read as "-"); 0 when there
// are fewer options or for bad arguments (value is then emptied when it can be).
char TSL_StrGetOpt(const char* text, int index, char* value, int size);

// CRC-16 of X.25 / HDLC, returned with its two bytes exchanged ("123456789" gives 0x6E90).
uint16_t TSL_CRC16(const void* data, long length);

// The host's name, cut to size - 1 characters. 0, or -1.
int TSL_GetSystemName(char* buffer, int size);

// The kernel version as major "." minor "." third number ("6.1.0-13-amd64" gives
// "6.1.0"; "6.1" gives "6.1."), cut to size - 1 characters. 0, or -1.
int TSL_GetSystemOSVer(char* buffer, int size);

// The raw-socket ping needs no extra rights arranged here: these do nothing and return 0.
int TSL_highRider(void* context);
int TSL_getRider(void* context);
int TSL_lowRider(void* context);

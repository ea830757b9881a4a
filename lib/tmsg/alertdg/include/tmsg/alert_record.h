#pragma once
// The alert record, the data of an ALERT (350) message, in 32-bit words:
//
//   0 incident number   4 priority   8 time (seconds)   12, 16, 20 offsets, from the start
//   of the data, of the event object, the alert object and the message texts (0: none)
//
// and the texts, each ended by a zero inside the data. Also the texts the popup shows of it.
// No widgets here.
#include <array>
#include <cstdint>
#include <string>

#include "tmsg/ipc.h"

namespace talertdg {

inline constexpr long kAlertWords = 24;  // bytes of the words before the texts

struct AlertRecord {
  int32_t incident = 0;
  int32_t priority = 0;
  int32_t time = 0;
  std::string eventObject;
  std::string alertObject;
  std::string message;
};

// Decodes data in host order. False when it is shorter than its words, or a text offset
// points into the words or past the data, or a text runs to the data's end unterminated.
bool DecodeAlert(const unsigned char* data, long length, AlertRecord* out);

// Brings a received message's data into host order and decodes it. False for a message that
// is not an ALERT or whose record is refused.
bool ReadAlertMessage(TIPC_MSG* m, AlertRecord* out);

// The list line: "%H:%M:%S\tevent object\tmessage\t " in local time. False when the time
// has no local time.
bool LineText(const AlertRecord& r, std::string* out);

// The details in the order of their fields: incident, priority, time ("%m/%d/%y %H:%M:%S"),
// event object, alert object, message. False when the time has no local time.
bool DetailTexts(const AlertRecord& r, std::array<std::string, 6>* out);

}  // namespace talertdg

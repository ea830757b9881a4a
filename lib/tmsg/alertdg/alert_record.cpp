/*
 * Turns the bytes of an ALERT message into an AlertRecord and the record into display text.
 * ReadAlertMessage checks the type and has the data converted to host order, then DecodeAlert
 * copies the words and texts out, so the record keeps no pointer into the message. LineText and
 * DetailTexts work from that copy and leave their output alone when the time cannot be broken
 * down.
 */
#include "tmsg/alert_record.h"

#include <cstring>
#include <ctime>

#include "tmsg/message.h"
#include "tmsg/session.h"
#include "tsl/bytes.h"

namespace talertdg {

namespace {

// The text at offset, bounded by the data: false when it lies outside or has no end.
bool TextAt(const unsigned char* data, long length, int32_t offset, std::string* out) {
  out->clear();
  if (offset == 0) return true;
  // In a 40-byte record offsets 24 to 39 pass; a negative offset falls to the first test.
  if (offset < kAlertWords || offset >= length) return false;
  const auto* text = reinterpret_cast<const char*>(data + offset);
  const size_t room = static_cast<size_t>(length - offset);
  const size_t n = strnlen(text, room);
  // strnlen returns room when it meets no zero, so an unterminated text ends here.
  if (n == room) return false;
  out->assign(text, n);
  return true;
}

bool Local(int32_t seconds, std::tm* out) {
  const time_t t = seconds;
  return localtime_r(&t, out) != nullptr;
}

std::string Format(const std::tm& tm, const char* format) {
  char buf[64];
  const size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

}  // namespace

bool DecodeAlert(const unsigned char* data, long length, AlertRecord* out) {
  if (data == nullptr || length < kAlertWords) return false;
  // Filled as a local and moved out at the end, so a refused record leaves the caller's unchanged.
  AlertRecord r;
  r.incident = tsl::Load32(data, 0);
  r.priority = tsl::Load32(data, 4);
  r.time = tsl::Load32(data, 8);
  if (!TextAt(data, length, tsl::Load32(data, 12), &r.eventObject) ||
      !TextAt(data, length, tsl::Load32(data, 16), &r.alertObject) ||
      !TextAt(data, length, tsl::Load32(data, 20), &r.message))
    return false;
  *out = std::move(r);
  return true;
}

bool ReadAlertMessage(TIPC_MSG* m, AlertRecord* out) {
  if (TIPC_IsBadPointer(m) || TSESS_GetMessageType(m) != TMSG_TYPE_ALERT) return false;
  TMSG_HEADER h{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h) != 0 || TSESS_ConvertMessage(m, nullptr, 0) != 0) return false;
  return DecodeAlert(TSESS_GetMessageData(m), h.dataLength, out);
}

bool LineText(const AlertRecord& r, std::string* out) {
  std::tm tm{};
  if (!Local(r.time, &tm)) return false;
  *out = Format(tm, "%H:%M:%S") + "\t" + r.eventObject + "\t" + r.message + "\t ";
  return true;
}

bool DetailTexts(const AlertRecord& r, std::array<std::string, 6>* out) {
  std::tm tm{};
  if (!Local(r.time, &tm)) return false;
  *out = {std::to_string(r.incident), std::to_string(r.priority), Format(tm, "%m/%d/%y %H:%M:%S"), r.eventObject,
          r.alertObject, r.message};
  return true;
}

}  // namespace talertdg

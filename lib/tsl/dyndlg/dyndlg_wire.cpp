/*
 * Turns the raw bytes of a dialog request into a DialogRequest and builds the bytes of its answer,
 * with fixed 32-bit words ahead of the text in both.
 */
#include "tsl/bytes.h"
#include "tsl/dyndlg_wire.h"

#include <climits>
#include <cstring>

namespace tdyndlg {

bool ReadDialogRequest(const unsigned char* data, long length, DialogRequest* out) {
  if (data == nullptr || length < kRequestHeaderBytes) return false;
  out->word0 = tsl::Load32(data);
  out->requestId = tsl::Load32(data, 4);
  out->replyWanted = tsl::Load32(data, 8);
  const auto* text = reinterpret_cast<const char*>(data + kRequestHeaderBytes);
  out->templateText.assign(text, strnlen(text, static_cast<size_t>(length - kRequestHeaderBytes)));
  return true;
}

std::vector<unsigned char> DialogReplyData(int32_t requestId, int32_t result, const std::optional<std::string>& answer) {
  const size_t textBytes = answer ? answer->size() + 1 : 0;
  if (textBytes > static_cast<size_t>(INT32_MAX) - 32) return {};
  // The buffer starts as zeros, which supply word 0, the text's own zero and the closing four:
  // "bob" takes 16 + 4 + 4 = 24 bytes.
  std::vector<unsigned char> d(16 + textBytes + 4, 0);
  tsl::Store32(d.data(), 4, requestId);
  tsl::Store32(d.data(), 8, result);
  tsl::Store32(d.data(), 12, static_cast<int32_t>(textBytes));
  if (answer) std::memcpy(d.data() + 16, answer->data(), answer->size());
  return d;
}

}  // namespace tdyndlg

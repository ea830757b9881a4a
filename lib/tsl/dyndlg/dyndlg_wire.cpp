#include "tsl/dyndlg_wire.h"

#include <climits>
#include <cstring>

namespace tdyndlg {

namespace {

int32_t Load32(const unsigned char* p) {
  int32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

void Store32(std::vector<unsigned char>& d, size_t at, int32_t v) { std::memcpy(d.data() + at, &v, 4); }

}  // namespace

bool ReadDialogRequest(const unsigned char* data, long length, DialogRequest* out) {
  if (data == nullptr || length < kRequestHeaderBytes) return false;
  out->word0 = Load32(data);
  out->requestId = Load32(data + 4);
  out->replyWanted = Load32(data + 8);
  const auto* text = reinterpret_cast<const char*>(data + kRequestHeaderBytes);
  out->templateText.assign(text, strnlen(text, static_cast<size_t>(length - kRequestHeaderBytes)));
  return true;
}

std::vector<unsigned char> DialogReplyData(int32_t requestId, int32_t result, const std::optional<std::string>& answer) {
  const size_t textBytes = answer ? answer->size() + 1 : 0;
  if (textBytes > static_cast<size_t>(INT32_MAX) - 32) return {};
  std::vector<unsigned char> d(16 + textBytes + 4, 0);
  Store32(d, 4, requestId);
  Store32(d, 8, result);
  Store32(d, 12, static_cast<int32_t>(textBytes));
  if (answer) std::memcpy(d.data() + 16, answer->data(), answer->size());
  return d;
}

}  // namespace tdyndlg

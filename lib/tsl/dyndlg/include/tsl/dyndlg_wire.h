#pragma once
// The data of a dialog request (530) and of its answer (540), in host order:
//
//   530:  0 zero   4 request id   8 reply wanted   12 (unused)   16 template text
//   540:  0 zero   4 request id   8 result   12 answer length with its zero (0: none)
//         16 the answer text and its zero, then four zero bytes
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tdyndlg {

inline constexpr long kRequestHeaderBytes = 16;

struct DialogRequest {
  int32_t word0 = 0;
  int32_t requestId = 0;
  int32_t replyWanted = 0;
  std::string templateText;  // from byte 16 to its zero or the end of the data
};

// False when the data is shorter than its 16 bytes of words.
bool ReadDialogRequest(const unsigned char* data, long length, DialogRequest* out);

// The data of a 540; an absent answer sends length 0 and no text. Empty when the answer is
// too long for its length word.
std::vector<unsigned char> DialogReplyData(int32_t requestId, int32_t result, const std::optional<std::string>& answer);

}  // namespace tdyndlg

#pragma once
// The last status: the number and text of the most recent failure of an export.
#include <cstdint>
#include <string>

#include "tsl/status.h"

// Records a failure: the number, and the text formatted from format (at most 255
// characters kept), which also goes to the trace.
void TQEL_SetError(long number, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Records only the number; the text stays as it was.
void TQEL_SetErrorNumber(long number);

namespace qelif {

inline constexpr size_t kLastStatusText = 256;  // with its NUL

// Empties the last status and the process status stack.
void ResetStatus();
int32_t LastStatusNo();
std::string LastStatusText();
// Copies the last status text into a caller's error-text buffer (when it is usable).
void CopyLastStatusText(char* errorText);

// The newest entry of the process status stack (an empty entry when there is none) and
// its bounded text.
TSL_STATUS NewestStatusEntry();
std::string StatusEntryText(const TSL_STATUS& entry);
// Whether the status stack says that a send ran out of time: the socket took no more of
// the message through all its waits. The messaging layer fails such a send like any other.
bool SendTimedOut();

}  // namespace qelif

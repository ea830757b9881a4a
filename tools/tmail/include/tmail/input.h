#pragma once
// tmail's standard input: one message of header lines and body lines.
//
// Lines lose their trailing blanks and line ends; a line "." ends the message, and so does
// the end of the input. Header lines ("Subject: ", "To: ", "Cc: ", "Bcc: ", "From: " and, with
// an action id, "X-ActionID: ") count only at the start and only when an empty line ends
// them; that line is dropped. Header lines that no empty line ends are body lines, like
// every line after the first body line: text that an alerter action puts into a message as
// its body (a single line) therefore never decides its recipients.
#include <functional>
#include <string>

namespace tmail {

struct Input {
  std::string to, cc, bcc, subject, body;
  bool hasActionId = false;
  long actionId = 0;
};

// Gives the next line with its line end, or false at the end of the input.
using LineSource = std::function<bool(std::string*)>;

// Reads one message into m, whose fields keep what the caller put there unless a header
// line sets them. True when a line of this message was read; *ended is set when the input
// ended. withId: "X-ActionID: " lines are header lines.
bool ReadMessage(const LineSource& next, Input* m, bool withId, bool* ended);

}  // namespace tmail

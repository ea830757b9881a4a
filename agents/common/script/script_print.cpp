// Error reports and text escapes of the script language.
#include <cstdio>
#include <string>

#include "script_internal.h"

// Prints numbered script errors to standard output and turns backslash escapes into their
// characters inside the caller's own buffer; the debug switch adds the failing statement to a
// report.
long TSCRIPT_debug = 0;

void TSCRIPT_printError(long code, const char* detail, const char* statement) {
  static const char* const kMessages[] = {
      nullptr,
      "Internal interpreter error.\n",
      "Two commands issued before semicolon (;).\n",
      "Two command modifiers acting on a single command.\n",
      "Two variables passed to a single command.\n",
      "Two literals passed to a single command.\n",
      "Missing semicolon (;) at end of command.\n",
      "Illegal type in this context.\n",
      "Unknown variable.\n",
      "Unknown command.\n",
      "Mismatched surround marks (i.e. parentheses, brackets, quotes.)\n",
      "ELSE without an IF.\n",
      "Invalid parameter to command.\n",
  };
  std::string out = "\nTSCRIPT: ";
  // Slot 0 of the table is null and the last message has index 12, so both bounds must move with
  // the table.
  if (code >= 1 && code <= 12) {
    out += kMessages[code];
  } else {
    out += "Unknown error (" + std::to_string(code) + ").\n";
  }
  if (detail != nullptr && *detail != '\0') out += std::string("TSCRIPT: ") + detail + "\n";
  if (TSCRIPT_debug) out += std::string("\nCODE DUMP START\n") + (statement != nullptr ? statement : "") + "\nCODE DUMP END\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

// Rewrites in place, which works because a two-character escape becomes one character and the
// write pointer never passes the read pointer.
void TSCRIPT_unescape(char* text) {
  if (text == nullptr) return;
  char* w = text;
  for (const char* r = text; *r != '\0';) {
    if (*r == '\\') {
      char c = 0;
      switch (r[1]) {
        case '"': c = '"'; break;
        case '\'': c = '\''; break;
        case '\\': c = '\\'; break;
        case 'b': c = '\b'; break;
        case 'n': c = '\n'; break;
        case 't': c = '\t'; break;
        default: break;
      }
      // Zero marks an unknown escape, whose backslash stays: \q remains two characters, and a lone
      // backslash at the end is kept.
      if (c != 0) {
        *w++ = c;
        r += 2;
        continue;
      }
    }
    *w++ = *r++;
  }
  *w = '\0';
}

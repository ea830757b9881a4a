#pragma once
// The record reader, line parser and pack step of the QOR data file, and the lock
// time-out, for the file's own code and its tests.
#include <string>
#include <vector>

#include "qorfiles/file_replace.h"
#include "qorfiles/qorinfo.h"

struct TFILE;

inline constexpr long TQORDATA_STATUS_P = 0;
inline constexpr long TQORDATA_STATUS_U = 1;
inline constexpr long TQORDATA_STATUS_D = 2;

inline constexpr long TQORDATA_LOCK_TIMEOUT = 30;  // seconds

namespace tqor {

// Seconds the QOR data and QOR monitor files wait for their locks. Tests shorten them.
void SetQorDataLockTimeout(long seconds);
long QorDataLockTimeout();
void SetQorMonLockTimeout(long seconds);
long QorMonLockTimeout();

enum class TokenError { None, NullText, NoBeginQuote, NoEndQuote, NoDelimiter };

// Reads one token of a line by the file's rules from *pos; on success *pos is where the
// next token begins.
TokenError NextToken(const std::string& line, size_t* pos, std::string* token);

// Splits a line into at most max tokens; false and the error when one fails.
bool SplitTokens(const std::string& line, size_t max, std::vector<std::string>* tokens,
                 TokenError* error);

// True when the line is empty, blank, or a "#" comment.
bool IsCommentLine(const std::string& line);

// The line without its trailing line feed and carriage return.
std::string StripLineEnd(const std::string& line);

// Reads the next whole line of the file, however long, with its line end. 1 and the
// line's offset, 0 at the end of the file, -1 on a read failure (pushed by the file).
int ReadFileLine(TFILE* file, std::string* line, long* offset);

// Writes the three characters of a status field ("P", "U" or "D" in double quotes) at
// position. 0 or -1.
int WriteStatusField(TFILE* file, long position, char status);

// Appends text at the end of the file, first ending a last line that lacks its line feed.
// 0 or -1.
int AppendText(TFILE* file, const std::string& text);

// The number of line feeds before offset; the file is left positioned at offset.
bool CountLinesBefore(TFILE* file, long offset, unsigned* lines);

// Blanks before the line's first field: the status field starts there.
size_t LeadingBlanks(const std::string& line);

// Lines longer than this are not records.
inline constexpr size_t kMaxRecordLine = 1024;

// The text of a QOR data file after a pack: blank lines and D lines dropped; a U line (an
// update that stopped half-way) kept as P when it is its QOR's only line, else dropped;
// comments and P lines kept in their order; every other line turned into a comment
// "# (<local time>) invalid line: <line>" at the end. Every line ends with a line feed.
std::string PackText(const std::string& text);

}  // namespace tqor

// Pushes its messages and returns the position of the next token, or nullptr.
const char* TQORDATA_nextToken(const char* text, std::string* token);

// An info object of the line with *status (P 0, U 1, D 2), or NULL after pushing why.
TQORINFO* TQORDATA_parseLine(const char* line, long* status);

// Reads lines from the file's position for the QOR (name and domain each only when
// given). Returns 0 with *info (NULL when nothing matched), *status and *position (the
// offset of the status field of the line found, or where reading stopped); -1 on a read
// failure.
int TQORDATA_readEntry(TFILE* file, const char* name, const char* domain, TQORINFO** info,
                       long* status, long* position);

// Squeezes deleted lines out of the file, which the caller holds write-locked and which
// path names: the packed text replaces the file whole (see tqor::PackText), so a crash
// leaves the old file or the new one. Whoever waited for the lock finds the new file at
// the path. Nothing is written when nothing would change. 0 or -1.
int TQORDATA_pack(TFILE* file, const char* path);

// 1 when the text holds a line feed, a carriage return, a double quote or a backslash.
int TQORDATA_hasBadCharacters(const char* text);

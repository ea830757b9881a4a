#pragma once
// Running a command line as a detached child process and waiting for it.

// Runs command, split at blanks into at most 16 words (no shell: quotes, ";", "$" and
// wildcards are plain characters). The first word beginning with ">" or ">>" names the
// file that becomes the child's standard output (created anew), the first beginning
// with "<" or "<>" its standard input; the name is the rest of that word, or the next
// word. The command consists of the words before the first redirection.
// Waits up to milliseconds (negative: 999,999,999). Returns 0 when the child ended in
// time, -2 when it and everything it started were ended at the time-out, -1 on failure.
long TSL_ExecAndWaitMS(const char* command, long milliseconds);

#pragma once
// The mail sender reads header lines at the start of its input and ends a message at a line
// "." (and in server mode takes what follows for a further message with recipients of its
// own). Text filled into an EMAIL action's data or input comes from whoever raised the event:
// a line that it begins and that the mail sender would read so gets a blank in front, and
// stays a body line of the one message, to the recipients that the action names.
#include <string>
#include <vector>

// inserted marks, per character of text, what a filled-in value put there; both grow by the
// blanks put in.
void TALERTER_KeepMailLinesBody(std::string* text, std::vector<bool>* inserted);

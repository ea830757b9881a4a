#pragma once
// The character a key press types, as an edit control would receive it: 8 for Backspace, the
// control character of Ctrl with a letter (Ctrl+C is 3), 256 for one beyond Latin-1, and -1
// for a key that types none (arrows, Delete) or that the dialog takes (Tab, Return, Escape).
class QKeyEvent;

int TypedChar(const QKeyEvent* key);

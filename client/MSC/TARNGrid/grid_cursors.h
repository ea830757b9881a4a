#pragma once
// The grid's pointer shapes, drawn by the program: 32 by 32 with the hot spot at the
// arrow's point. 201: a horizontal double arrow through a split bar (row-heading and column
// width), 202: a vertical one (heading height and row pitch), 225: a horizontal double arrow
// through a solid bar (the column left of a very narrow one), 300: an arrow pointing down and
// right (the corner), 301: a thick down arrow (column headings), 302: a thick right arrow
// (row headings).
#include <QCursor>

enum { kCursorSplitH = 201, kCursorSplitV = 202, kCursorSolidH = 225, kCursorAll = 300, kCursorColumn = 301,
       kCursorRow = 302 };

// The arrow for an id none of these is.
QCursor GridCursor(int id);

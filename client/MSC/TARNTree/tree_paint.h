#pragma once
// The drawing of a laid-out node table: for each box in drawing order the line from its
// parent's right edge to its left edge, the box in the box colour with a black pen, its id
// centred on a first line h / 4 below its top and its label below that; a "Deadlock!" box
// shows its cycle id and is inverted.
#include <QColor>
#include <QFont>
#include <QPoint>

#include "tree_node_table.h"

class QPainter;

// Draws with the painter's font, shifted left and up by scroll.
void CTarnTreePaint(QPainter* dc, const CTarnTreeNodeTable& table, const CTarnTreeMetrics& m, QPoint scroll,
                    const QColor& boxColour);

#pragma once
// Where a control stands in its window: each edge a location token ("CLIENT_RIGHT*.50") or a
// number of pixels, kept as codes 1000000001 to 1000000014 and numbers, and resolved against
// the window's client area when the view lays the controls out.
#include <cstdint>
#include <string>

#include "vzkmon/rect.h"

enum : int32_t {
  kTarnClientTop = 1000000001,
  kTarnClientLeft = 1000000002,
  kTarnClientBottom = 1000000003,
  kTarnClientRight = 1000000004,
  kTarnClientBottom25 = 1000000005,  // ... 33, 50, 66, 75 up to 1000000009
  kTarnClientRight25 = 1000000010,   // ... up to 1000000014
};

enum class CTarnEdge { kTop, kLeft, kBottom, kRight };

// The code of a token of that edge's axis (any case), else the text read as a decimal number
// (blanks and tabs skipped, an optional sign, digits up to the first other character; none:
// 0).
int32_t CTarnLocationValue(CTarnEdge edge, const std::string& text);

// The whole client area, as codes.
CTarnCRect CTarnWholeClientArea();

// The location with its codes replaced: left and right by the client's left, right and
// fractions of its right edge; top and bottom by its top, bottom and fractions of its bottom
// edge (products truncated toward zero). Any other value, a code of the other axis too, is a
// coordinate.
CTarnCRect CTarnResolveLocation(const CTarnCRect& location, const CTarnCRect& client);

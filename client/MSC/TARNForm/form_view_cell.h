#pragma once
// The base cell of the form's view (its corner cells): the grid's cell as it is.
#include "grid_view_cell.h"

class CTarnFormViewCell : public CTarnGridViewCell {};

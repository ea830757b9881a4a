#pragma once
// The heading cell of one column of a form row: the grid's heading cell, always drawn in its
// normal state.
#include "grid_view_hdg_cell.h"

class CTarnFormViewHdgCell : public CTarnGridViewHdgCell {
 public:
  using CTarnGridViewHdgCell::CTarnGridViewHdgCell;
};

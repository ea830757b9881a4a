#pragma once
// The four list pages of an alerter's sheet, made for the alerter node's sheet and for the
// agent page's Apply on a new alerter.
#include <memory>
#include <vector>

#include "vzkmon/alerter_pages_maker.h"

// Registers TarnMakeAlerterPages as the sheets' maker.
void TarnRegisterAlerterPages();

// Builds the pages in the order parameter definitions, action types, action templates,
// event handlers, each with its help key and the context, and hands them over in the order
// the sheet adds them: event handlers, action templates, action types, parameter
// definitions. A page that takes no context ends it with its text on owner (0, no pages).
int TarnMakeAlerterPages(HTSESS session, intptr_t sessionWord, int32_t timeout, CTarnCAgent* agent, QWidget* owner,
                         std::vector<std::unique_ptr<CTarnPropertyPage>>* pages);

#pragma once
// The list pages of an alerter's sheet belong to the alerter library, which builds on this
// one. It registers the maker that the alerter node's sheet and the agent page's Apply on a
// new alerter call; without one, an alerter's sheet shows its agent page alone.
#include <cstdint>
#include <memory>
#include <vector>

#include "vzkmon/tree_item.h"

class CTarnCAgent;
class CTarnPropertyPage;
class QWidget;

inline constexpr const char* kTarnInitParmDefsFailed = "Initialize Parameter Definitions Page failed!";
inline constexpr const char* kTarnInitActionTypesFailed = "Initialize Action Types Page failed!";
inline constexpr const char* kTarnInitActionDefsFailed = "Initialize Action Definitions Page failed!";
inline constexpr const char* kTarnInitEventHandlersFailed = "Initialize Event Handlers Page failed!";

// Fills pages in the order the sheet adds them (event handlers, action templates, action
// types, parameter definitions), each given its help key and the context. 1 when all were
// made; 0 after the failure was shown on owner, with pages left empty.
using CTarnAlerterPagesMaker = int (*)(HTSESS session, intptr_t sessionWord, int32_t timeout, CTarnCAgent* agent,
                                       QWidget* owner, std::vector<std::unique_ptr<CTarnPropertyPage>>* pages);

void TarnSetAlerterPagesMaker(CTarnAlerterPagesMaker maker);
CTarnAlerterPagesMaker TarnGetAlerterPagesMaker();

#pragma once
// The action type of a definition or an event action, read from its alerter with
// "list actiontype NAME", and the rows of "list actiontypes" as the pick dialogs read them.
#include <memory>
#include <string>
#include <vector>

#include "vzkmon/admin_exchange.h"

class CTarnAlertActionType;
class CTarnCTreeItem;
class QWidget;

// The twelve columns, all needed, in the order of the type's values.
const std::vector<CTarnColumnSpec>& TarnActionTypeColumns();
// A type made from a row read with those columns: bitmap ids 0 and 0, menu 710, the given
// session values, no tree, bitmap index -1.
std::unique_ptr<CTarnAlertActionType> TarnActionTypeFromRow(const CTarnRowView& v, HTSESS session, intptr_t tag,
                                                            int32_t timeoutMs, const std::string& aqorName,
                                                            const std::string& agentName);

struct CTarnActionTypeQuery {
  HTSESS session = nullptr;
  intptr_t sessionTag = 1000;
  int32_t timeoutMs = 5000;
  std::string aqorName, agentName, type;
  QWidget* owner = nullptr;
};
// The row named as the type (the alerter lists its built-in types with it). Null after a
// failed list (shown), or without a message when the reply lacks a column, has one of
// another type or holds no row of that name.
std::unique_ptr<CTarnAlertActionType> TarnLoadActionType(const CTarnActionTypeQuery& q);

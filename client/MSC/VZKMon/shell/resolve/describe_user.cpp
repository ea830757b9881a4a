/*
 * Asks a QOR about the session's own user and hands out the details only for an administrator. The
 * login id comes from the session, the target is resolved to an address, and the command goes
 * there. The first row of the listing that comes back is then checked against the login id.
 */
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "result_rows.h"
#include "tsl/result.h"
#include "vzkmon/session_target.h"

namespace {

constexpr long kCommandMs = 5000;
constexpr size_t kCommandMax = 255;
constexpr uint32_t kAdminBit = 0x1;

}  // namespace

int DescribeUser(HTSESS session, const char* target, std::string* user, std::string* group, uint32_t* mask) {
  if (mask == nullptr) return 0;
  char login[TSESS_FIELD + 1] = {};
  TSESS_GetLoginID(session, login, TSESS_FIELD);
  const std::string loginId(login, strnlen(login, TSESS_FIELD));
  // Up to here the outs are untouched; from the clearing below on, each early return leaves them
  // empty and the mask 0.
  if (loginId.empty()) return 0;
  if (user != nullptr) user->clear();
  if (group != nullptr) group->clear();
  *mask = 0;
  TMSG_CMDID id{0, 0};
  TMSG_TRIPLE to{};
  if (ResolveSessionTarget(session, target, &id, &to, kResolveTimeoutSeconds) != 1) return 0;
  std::string command = "Describe User " + loginId;
  if (command.size() > kCommandMax) command.resize(kCommandMax);
  if (TSESS_SendMessage(session, TMSG_TYPE_COMMAND, &id, nullptr, 1, &to, static_cast<long>(command.size() + 1),
                        command.c_str(), kCommandMs) <= 0)
    return 0;
  TIPC_MSG* reply = TSESS_GetMessage(session, TMSGQ_BY_CMDID, &id, 1, 1, kCommandMs);
  if (TIPC_IsBadPointer(reply)) return 0;
  // Declared after the bad-pointer test, so the destructor can free without testing again, on each
  // return below.
  struct Owner {
    TIPC_MSG* m;
    ~Owner() { TSESS_FreeMessage(m); }
  } owner{reply};
  // Any other answer (a refusal) is an answer: the user is described as no administrator.
  if (TSESS_GetMessageType(reply) != TMSG_TYPE_RESULTDICT) return 1;
  std::optional<vzkmon_rows::ResultRows> rows = vzkmon_rows::ListingRows(reply);
  if (!rows) return 0;
  vzkmon_rows::Column userCol, groupCol, maskCol;
  // The three columns must share a block, because one SelectBlock serves all three reads.
  if (!rows->Find("UserName", &userCol) || !rows->Find("Group", &groupCol) || !rows->Find("CapMask", &maskCol) ||
      userCol.type != TSL_TYPE_STRING || groupCol.type != TSL_TYPE_STRING || maskCol.type != TSL_TYPE_STRING ||
      groupCol.block != userCol.block || maskCol.block != userCol.block)
    return 0;
  std::string name, grp, capMask;
  if (!rows->SelectBlock(userCol.block) || rows->RowCount() < 1 || !rows->Text(0, userCol, &name) ||
      !rows->Text(0, groupCol, &grp) || !rows->Text(0, maskCol, &capMask))
    return 1;
  // The mask is hexadecimal text: "3" has bit 0 set, "2" does not, and text that is no number
  // gives 0, so no administrator.
  const uint32_t bits = static_cast<uint32_t>(std::strtoul(capMask.c_str(), nullptr, 16));
  if ((bits & kAdminBit) == 0 || strcasecmp(name.c_str(), loginId.c_str()) != 0) return 1;
  if (user != nullptr) *user = name;
  if (group != nullptr) *group = grp;
  *mask = bits;
  return 1;
}

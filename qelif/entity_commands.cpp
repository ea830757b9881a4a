// The entity exports: create, alter and delete an entity through the agent that keeps the
// entities on the record's QOR, and install or remove the monitoring objects of its
// database. They report through the error text and -1.
#include <strings.h>

#include <cstring>
#include <string>

#include "export_frame.h"
#include "qelif.h"
#include "tsl/parms.h"
#include "type_agent.h"

namespace {

enum class Kind { Insert, Edit, Delete, Install, Uninstall };

struct KindInfo {
  const char* name;
  const char* done;
};

KindInfo Info(Kind k) {
  switch (k) {
    case Kind::Insert: return {"TQEL_InsertEntity", "TQEL_InsertEntity Out -- Entity Inserted"};
    case Kind::Edit: return {"TQEL_EditEntity", "TQEL_EditEntity Out -- Entity Edited"};
    case Kind::Delete: return {"TQEL_DeleteEntity", "TQEL_DeleteEntity Out -- Entity Deleted"};
    case Kind::Install: return {"TQEL_InstallObjects", "TQEL_InstallObjects Out -- Installed"};
    case Kind::Uninstall: break;
  }
  return {"TQEL_UninstallObjects", "TQEL_UninstallObjects Out -- Uninstalled"};
}

// A field of the caller's record, which need not end in a NUL.
std::string Field(const char* f, size_t size) { return std::string(f, strnlen(f, size)); }

// The command text for the record, or "" with the refusal recorded.
std::string Command(Kind kind, const QEL_ENTITYSTRUCT& e) {
  const std::string target = Field(e.qorName, sizeof e.qorName) + "." + Field(e.name, sizeof e.name);
  switch (kind) {
    case Kind::Delete: return "delete entity " + target;
    case Kind::Install: return "install objects ;" + target;
    case Kind::Uninstall: return "uninstall objects ;" + target;
    default: break;
  }
  const std::string version = Field(e.version, sizeof e.version);
  const std::string connect = Field(e.connectString, sizeof e.connectString);
  const std::string pub = Field(e.publicUserId, sizeof e.publicUserId) + "/" +
                          Field(e.publicPassword, sizeof e.publicPassword);
  const std::string attributes = Field(e.attributes, sizeof e.attributes);
  if (TSL_ParmValueFitsBraces(version.c_str()) != 1) {
    TQEL_SetError(-1, "Version refused: its braces or double quotes do not pair up");
    return {};
  }
  if (connect.find('"') != std::string::npos) {
    TQEL_SetError(-1, "Connect string refused: it cannot hold a double quote");
    return {};
  }
  if (TSL_ParmValueFitsBraces(pub.c_str()) != 1) {
    TQEL_SetError(-1, "Public user id or password refused: its braces or double quotes do not pair up");
    return {};
  }
  if (TSL_ParmValueFitsBraces(attributes.c_str()) != 1) {
    TQEL_SetError(-1, "Attributes refused: their braces or double quotes do not pair up");
    return {};
  }
  const char* type = e.typeCode == 1 ? "SYBASE" : e.typeCode == 2 ? "ORACLE" : "MSSQLSERVER";
  std::string c = kind == Kind::Insert ? "create entity " : "alter entity ";
  c += target + ";type=" + type + ";version={" + version + "};connect=\"" + connect + "\";public={" + pub +
       "};attr={" + attributes + "};keepalive=" + std::to_string(e.keepAlive) + (e.local != 0 ? ";local" : ";remote") +
       ";";
  return c;
}

int32_t Run(Kind kind, QEL_ENTITYSTRUCT* entity, char* errorText, const char* agent, int32_t connection) {
  const KindInfo info = Info(kind);
  qelif::ExportFrame frame(info.name);
  frame.In();
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    QEL_CONNSTRUCT* c = nullptr;
    switch (qelif::FindConnection(connection, &c)) {
      case qelif::Lookup::Found:
        break;
      case qelif::Lookup::NotFound:
        TQEL_SetError(-1, "Connect handle: %s", qelif::LastStatusText().c_str());
        qelif::CopyLastStatusText(errorText);
        return -1;
      case qelif::Lookup::WrongKind:
        qelif::WriteErrorText(errorText, "Invalid connect handle pointer");
        return -1;
      case qelif::Lookup::BadRecord:
        TQEL_SetError(-1, "Invalid CONNSTRUCT pointer!");
        qelif::WriteErrorText(errorText, "Invalid CONNSTRUCT pointer");
        return -1;
    }
    const auto fail = [&]() {
      qelif::CopyLastStatusText(errorText);
      return -1;
    };
    if (qelif::IsBadPointer(entity)) {
      TQEL_SetError(-1, "Invalid entity record pointer");
      return fail();
    }
    const std::string qor = Field(entity->qorName, sizeof entity->qorName);
    const std::string name = Field(entity->name, sizeof entity->name);
    if (!qelif::IsPlainName(qor.c_str(), 31)) {
      TQEL_SetError(-1, "Invalid QOR name '%s'", qor.c_str());
      return fail();
    }
    if (!qelif::IsPlainName(name.c_str(), 63)) {
      TQEL_SetError(-1, "Invalid entity name '%s'", name.c_str());
      return fail();
    }
    if (!qelif::IsPlainName(agent, 31)) {
      TQEL_SetError(-1, "Invalid agent name '%s'", qelif::IsBadPointer(agent) ? "" : agent);
      return fail();
    }
    std::string command = Command(kind, *entity);
    if (command.empty()) return fail();
    if (command.size() >= 10240) {
      TQEL_SetError(-1, "Entity command of %zu characters refused: at most 10239 fit", command.size());
      return fail();
    }

    const bool insert = kind == Kind::Insert;
    const std::string path = qor + "." + agent;
    const long ms = static_cast<long>(c->timeoutSec) * 1000;
    TMSG_CMDID id{};
    TMSG_TRIPLE qorAddress{};
    TSESS_CopyOwnAddress(c->session, &qorAddress);
    const TMSG_TRIPLE to{{qorAddress.w[0], 0, 0}};
    if (TSESS_SendMessage(c->session, TMSG_TYPE_RESOLVE, &id, nullptr, 1, &to, static_cast<long>(path.size() + 1),
                          path.c_str(), ms) <= 0) {
      const qelif::TextArgs a = qelif::SessionFailure(false);
      qelif::WriteErrorText(errorText, std::string(insert ? "Error sending 'Resolve Object' to server: "
                                                          : "Error sending 'Resolve Entity' to server: ") + a.text);
      return -1;
    }
    qelif::Message resolved;
    const qelif::WaitResult w = qelif::WaitById(c->session, id, ms, &resolved);
    if (w != qelif::WaitResult::Message) {
      const qelif::TextArgs a = qelif::SessionFailure(w == qelif::WaitResult::TimedOut);
      qelif::WriteErrorText(errorText, std::string(insert ? "Error receiving 'Resolve Object' from server: "
                                                          : "Error retrieving 'Resovle Entity' from server: ") + a.text);
      return -1;
    }
    qelif::MessageView v;
    qelif::View(resolved.get(), &v);
    if (v.header.type != TMSG_TYPE_RESOLVERTN) {
      qelif::StatusRecord s;
      const std::string why = v.header.type == TMSG_TYPE_STATUS && qelif::ReadStatus(resolved.get(), &s)
                                  ? s.text
                                  : "Unexpected message type " + std::to_string(v.header.type);
      qelif::WriteErrorText(errorText, std::string(insert ? "Error resolving entity: " : "Error resovlinging entity: ") + why);
      return -1;
    }
    const TMSG_TRIPLE agentAddress = v.header.sender;
    resolved.reset();

    const long waitMs = kind == Kind::Install ? ms * 2 : ms;
    const long sent = TSESS_SendMessage(c->session, TMSG_TYPE_COMMAND, &id, nullptr, 1, &agentAddress,
                                        static_cast<long>(command.size() + 1), command.c_str(), ms);
    explicit_bzero(command.data(), command.size());
    if (sent <= 0) {
      const qelif::TextArgs a = qelif::SessionFailure(sent == 0);
      TQEL_SetError(a.number, "Error sending command to %s: %s", path.c_str(), a.text.c_str());
      return fail();
    }
    qelif::Message reply;
    const qelif::WaitResult rw = qelif::WaitById(c->session, id, waitMs, &reply);
    if (rw != qelif::WaitResult::Message) {
      const qelif::TextArgs a = qelif::SessionFailure(rw == qelif::WaitResult::TimedOut);
      if (kind == Kind::Install && rw == qelif::WaitResult::TimedOut) {
        TQEL_SetError(a.number, "Get Message Error: Install Ojbects timed out.");
      } else {
        TQEL_SetError(a.number, "Error receiving the answer of %s: %s", path.c_str(), a.text.c_str());
      }
      return fail();
    }
    const long type = qelif::TypeOf(reply.get());
    qelif::StatusRecord s;
    // Agents answer a failure with its whole status stack (122) as often as with one status.
    if ((type == TMSG_TYPE_STATUS && qelif::ReadStatus(reply.get(), &s)) ||
        (type == TMSG_TYPE_STATUSARRAY && qelif::ReadStatusArray(reply.get(), &s, true))) {
      if (s.rc >= 0) {
        qelif::Trace("%s", info.done);
        return 0;
      }
      TQEL_SetError(s.rc, "%s", s.text.c_str());
      return fail();
    }
    if (type == TMSG_TYPE_DIALOG && kind == Kind::Install && TSESS_ConvertMessage(reply.get(), nullptr, 0) == 0 &&
        qelif::View(reply.get(), &v) && v.length >= 8) {
      if (tsl::Load32(v.data, 4) >= 0) {
        qelif::Trace("%s", info.done);
        return 0;
      }
      TQEL_SetError(tsl::Load32(v.data, 4), "Install request answered with %ld", static_cast<long>(tsl::Load32(v.data, 4)));
      return fail();
    }
    TQEL_SetError(-1, "Unexpected message type %ld from %s", type, path.c_str());
    return fail();
  }));
}

}  // namespace

int32_t TQEL_InsertEntity(QEL_ENTITYSTRUCT* entity, char* errorText, const char* agent, int32_t connection) {
  return Run(Kind::Insert, entity, errorText, agent, connection);
}
int32_t TQEL_EditEntity(QEL_ENTITYSTRUCT* entity, char* errorText, const char* agent, int32_t connection) {
  return Run(Kind::Edit, entity, errorText, agent, connection);
}
int32_t TQEL_DeleteEntity(QEL_ENTITYSTRUCT* entity, char* errorText, const char* agent, int32_t connection) {
  return Run(Kind::Delete, entity, errorText, agent, connection);
}
int32_t TQEL_InstallObjects(QEL_ENTITYSTRUCT* entity, char* errorText, const char* agent, int32_t connection) {
  return Run(Kind::Install, entity, errorText, agent, connection);
}
int32_t TQEL_UninstallObjects(QEL_ENTITYSTRUCT* entity, char* errorText, const char* agent, int32_t connection) {
  return Run(Kind::Uninstall, entity, errorText, agent, connection);
}

#pragma once
// One monitored entity as a monitor window shows it: its agent (QOR and agent), the server
// and entity names the QOR knows it by, its type and version, connect string, public user
// and attributes. The console and every display control read it with this one class.
#include <cstdint>
#include <memory>
#include <string>

#include "tsl/parms.h"
#include "vzk/ui/archive.h"
#include "vzk/ui/runtime_class.h"

class CTarnCEntity : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCEntity)

 public:
  static constexpr int32_t kReservedValue = 5000;

  CTarnCEntity();
  CTarnCEntity(const std::string& qor, const std::string& agent, const std::string& server,
               const std::string& name, const std::string& type, const std::string& version,
               const std::string& connectString, const std::string& user, const std::string& attributes);
  // A copy as assignment makes it: the reserved value of a new entity, its own parsed list.
  CTarnCEntity(const CTarnCEntity& other);
  ~CTarnCEntity() override;

  // The eight texts and the attributes (parsed again); the reserved value stays.
  CTarnCEntity& operator=(const CTarnCEntity& other);

  // The fields as they stand: no upper-casing, no type check, the parsed list untouched.
  // A record the archive cannot hold whole fails the archive and changes nothing.
  void Serialize(vzk::ui::Archive& ar) override;

  void SetQor(const std::string& text);
  std::string GetQor() const { return qor_; }
  void SetAgent(const std::string& text);
  std::string GetAgent() const { return agent_; }
  void SetServer(const std::string& text);
  std::string GetServer() const { return server_; }
  void SetName(const std::string& text);
  std::string GetName() const { return name_; }
  // 1 and the type set when the upper-cased text is one of the known types, else 0.
  int SetType(const std::string& text);
  std::string GetType() const { return type_; }
  void SetVersion(const std::string& text) { version_ = text; }
  std::string GetVersion() const { return version_; }
  void SetConnectString(const std::string& text) { connect_ = text; }
  std::string GetConnectString() const { return connect_; }
  void SetUser(const std::string& text) { user_ = text; }
  std::string GetUser() const { return user_; }
  // Keeps the text and parses it; 1 when the parse gave a list, 0 otherwise.
  int SetAttributes(const std::string& text);
  std::string GetAttributes() const { return attributes_; }
  // The parsed attributes, owned by the entity (may be null after a failed parse).
  const TPARMLIST* GetParms() const { return parms_.get(); }
  int32_t GetReserved() const { return reserved_; }

 private:
  struct ParmFree {
    void operator()(TPARMLIST* p) const { TSL_ParmFree(p); }
  };

  std::string qor_, agent_, server_, name_, type_, version_, connect_, user_;
  int32_t reserved_ = kReservedValue;
  std::string attributes_;
  std::unique_ptr<TPARMLIST, ParmFree> parms_;
};

// The entity types that SetType accepts, in the order they are tried.
inline constexpr const char* kCTarnEntityTypes[] = {"ORACLE", "SYBASE", "MSSQLSERVER", "NUV",
                                                    "VUV",    "MPEIX",  "ALERTER"};

// The text in capitals (bytes outside ASCII letters unchanged).
std::string CTarnUpper(const std::string& text);

#include "vzkmon/entity.h"

#include <array>
#include <cctype>

VZK_IMPLEMENT_DYNCREATE(CTarnCEntity, Object)

std::string CTarnUpper(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

CTarnCEntity::CTarnCEntity() { SetAttributes(""); }

CTarnCEntity::CTarnCEntity(const std::string& qor, const std::string& agent, const std::string& server,
                           const std::string& name, const std::string& type, const std::string& version,
                           const std::string& connectString, const std::string& user,
                           const std::string& attributes) {
  SetQor(qor);
  SetAgent(agent);
  SetServer(server);
  SetName(name);
  SetType(type);
  SetVersion(version);
  SetConnectString(connectString);
  SetUser(user);
  SetAttributes(attributes);
}

CTarnCEntity::CTarnCEntity(const CTarnCEntity& other) : vzk::ui::Object() { *this = other; }

CTarnCEntity::~CTarnCEntity() = default;

CTarnCEntity& CTarnCEntity::operator=(const CTarnCEntity& other) {
  if (this == &other) return *this;
  qor_ = other.qor_;
  agent_ = other.agent_;
  server_ = other.server_;
  name_ = other.name_;
  type_ = other.type_;
  version_ = other.version_;
  connect_ = other.connect_;
  user_ = other.user_;
  SetAttributes(other.attributes_);
  return *this;
}

void CTarnCEntity::Serialize(vzk::ui::Archive& ar) {
  if (ar.IsStoring()) {
    for (const std::string* s : {&qor_, &agent_, &server_, &name_, &type_, &version_, &connect_, &user_})
      ar.WriteString(*s);
    ar.WriteInt32(reserved_);
    ar.WriteString(attributes_);
    return;
  }
  std::array<std::string, 8> texts;
  int32_t reserved = 0;
  std::string attributes;
  for (std::string& s : texts) ar.ReadString(s);
  ar.ReadInt32(reserved);
  ar.ReadString(attributes);
  if (!ar.ok()) return;
  qor_ = std::move(texts[0]);
  agent_ = std::move(texts[1]);
  server_ = std::move(texts[2]);
  name_ = std::move(texts[3]);
  type_ = std::move(texts[4]);
  version_ = std::move(texts[5]);
  connect_ = std::move(texts[6]);
  user_ = std::move(texts[7]);
  reserved_ = reserved;
  attributes_ = std::move(attributes);
}

void CTarnCEntity::SetQor(const std::string& text) { qor_ = CTarnUpper(text); }
void CTarnCEntity::SetAgent(const std::string& text) { agent_ = CTarnUpper(text); }
void CTarnCEntity::SetServer(const std::string& text) { server_ = CTarnUpper(text); }
void CTarnCEntity::SetName(const std::string& text) { name_ = CTarnUpper(text); }

int CTarnCEntity::SetType(const std::string& text) {
  const std::string up = CTarnUpper(text);
  for (const char* t : kCTarnEntityTypes) {
    if (up == t) {
      type_ = up;
      return 1;
    }
  }
  return 0;
}

int CTarnCEntity::SetAttributes(const std::string& text) {
  attributes_ = text;
  parms_.reset(TSL_ParmAlloc(text.c_str()));
  return parms_ != nullptr ? 1 : 0;
}

#pragma once
// The console's login cache: the last user and the passwords saved for each QOR, kept for
// the user who runs the console, never in the installation's shared configuration. The
// entries (QORS/CACHEDLOGINS/<server>/LASTUSER and QORS/CACHEDLOGINS/<server>/<user>) live in
// a configuration database beside the user's registry hive, and each password is sealed
// with AES-256-GCM under a key of that user's own (32 random bytes in a file beside it);
// both files are created with mode 0600. A sealed password is bound to its server and
// user: moved to another entry it no longer opens.
#include <string>

class CTarnLoginCache {
 public:
  // The files beside the user hive (VZK_REGISTRY_USER, else ~/.vzk/).
  CTarnLoginCache();
  CTarnLoginCache(std::string dbPath, std::string keyPath);

  static std::string DefaultDbPath();
  static std::string DefaultKeyPath();
  const std::string& DbPath() const { return db_; }
  const std::string& KeyPath() const { return key_; }

  // Saves the user's password for server and makes the user the server's last one. 1 when
  // the last user was written, else 0 (nothing usable saved).
  int Save(const std::string& server, const std::string& user, const std::string& password) const;
  // The cached login of server: with *user empty the server's last user is taken. 1 with
  // *user and *password set; 0 when there is none (or it cannot be opened), *password
  // unchanged.
  int Get(const std::string& server, std::string* user, std::string* password) const;
  // Forgets every cached login (QORS/CACHEDLOGINS with everything below it). False when the
  // database could not be opened or the delete failed.
  bool Empty() const;

 private:
  std::string db_, key_;
};

// The password lock of a database: a salted Argon2id hash (libsodium) kept
// in the system table. It keeps out whoever opens the file through this
// layer; the file itself is not encrypted. A wrong or missing password is
// 3031. No password ever reaches a log, an error text or the file in clear.
#pragma once

#include <string>
#include <string_view>

#include "dao/storage/connection.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

inline constexpr int32_t kInvalidPassword = kErrInvalidPassword;

// A password held in memory: wiped when it goes, never printed.
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string_view text) : text_(text) {}
  Secret(Secret&& other) noexcept;
  Secret& operator=(Secret&& other) noexcept;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret();

  std::string_view view() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  void Wipe();
  std::string text_;
};

// The password of a connect text: what follows "pwd=" (any letter case) at
// the start or after a ';', to the end of the text, so that a password may
// itself hold ';'. No "pwd=" gives the empty password.
Secret PasswordFromConnect(std::string_view connect);

class PasswordLock {
 public:
  explicit PasswordLock(Connection& connection) : connection_(connection) {}

  bool IsSet() const;
  // 3031 unless the file has no lock or the password opens it. A file with
  // no lock opens whatever password is given, as the desktop engine does.
  void Verify(const Secret& password) const;
  // Sets the lock to the new password; the empty password clears it. The
  // current password must open the file (3031).
  void Change(const Secret& current, const Secret& replacement);

 private:
  Connection& connection_;
};

}  // namespace dbupdate::dao

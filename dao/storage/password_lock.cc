/*
 * Takes a password out of a connect text, keeps it in memory that is wiped when done with, and
 * checks it against the hash in the system table. A database without that row is unlocked: Verify
 * returns early and IsSet is false. Change goes through Verify first, then erases the row or
 * stores a new hash.
 */
#include "dao/storage/password_lock.h"

#include <sodium.h>

#include "dao/storage/system_table.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

namespace {

constexpr const char* kLockKind = "lock";
constexpr const char* kLockName = "password";
// Argon2id cost: three passes over 32 MiB keeps an open under a third of a
// second and the process under the layer's 64 MiB; the salt is random per hash.
constexpr unsigned long long kOpsLimit = 3;
constexpr std::size_t kMemLimit = std::size_t{32} << 20;

void InitialiseSodium() {
  // Runs once per process and keeps the result, so after a failure each later call throws too. A
  // result of 1 means already started and is accepted.
  static const int result = sodium_init();
  if (result < 0)
    throw Error(kErrDatabaseReserved, "The password library could not start.", kErrorSource);
}

bool IsSeparatorAt(std::string_view text, std::size_t pos) {
  return pos == 0 || text[pos - 1] == ';';
}

bool StartsPwdKey(std::string_view text, std::size_t pos) {
  if (pos + 4 > text.size()) return false;
  const char p = text[pos], w = text[pos + 1], d = text[pos + 2];
  return (p == 'p' || p == 'P') && (w == 'w' || w == 'W') && (d == 'd' || d == 'D') &&
         text[pos + 3] == '=';
}

[[noreturn]] void ThrowInvalidPassword() {
  throw Error(kInvalidPassword, "Not a valid password.", kErrorSource);
}

}  // namespace

// Copies and then wipes, because moving a std::string can leave a short text behind in the
// source's own buffer.
Secret::Secret(Secret&& other) noexcept : text_(other.text_) { other.Wipe(); }

Secret& Secret::operator=(Secret&& other) noexcept {
  // Without this test a self-assignment would wipe the only copy.
  if (this != &other) {
    Wipe();
    text_ = other.text_;
    other.Wipe();
  }
  return *this;
}

Secret::~Secret() { Wipe(); }

void Secret::Wipe() {
  // The whole buffer, not just the text: a short string lives inside the object.
  sodium_memzero(text_.data(), text_.capacity());
  text_.clear();
}

Secret PasswordFromConnect(std::string_view connect) {
  // The first key wins: in ";PWD=a;b=c" it starts at 1, and the text from 5 on, "a;b=c", is the
  // password.
  for (std::size_t pos = 0; pos < connect.size(); ++pos) {
    if (IsSeparatorAt(connect, pos) && StartsPwdKey(connect, pos))
      return Secret(connect.substr(pos + 4));
  }
  return Secret();
}

bool PasswordLock::IsSet() const {
  return SystemTable(connection_).Get(kLockKind, "", kLockName).has_value();
}

void PasswordLock::Verify(const Secret& password) const {
  const auto hash = SystemTable(connection_).Get(kLockKind, "", kLockName);
  if (!hash) return;
  InitialiseSodium();
  // The stored string carries its own salt and cost, so hashes made under other limits still
  // verify.
  if (crypto_pwhash_str_verify(hash->c_str(), password.view().data(), password.view().size()) != 0)
    ThrowInvalidPassword();
}

void PasswordLock::Change(const Secret& current, const Secret& replacement) {
  // Throws before anything is written, so a wrong current password leaves the lock as it was.
  Verify(current);
  SystemTable table(connection_);
  if (replacement.empty()) {
    table.Erase(kLockKind, "", kLockName);
    return;
  }
  InitialiseSodium();
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(hash, replacement.view().data(), replacement.view().size(), kOpsLimit,
                            kMemLimit, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw Error(kErrOutOfMemory, "Out of memory while setting the password.", kErrorSource);
  }
  table.Set(kLockKind, "", kLockName, hash);
}

}  // namespace dbupdate::dao

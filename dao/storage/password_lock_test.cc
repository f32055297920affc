/*
 * Takes a lock through its life on a real database file, from none to set, changed and cleared,
 * and checks the parsing of connect texts. VerifyError gives 0 when the password opens the file
 * and the error number otherwise, and checks on the way that a non-empty password is not quoted in
 * the error text.
 */
#include "dao/storage/password_lock.h"

#include <gtest/gtest.h>

#include "dao/storage/system_table.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

int32_t VerifyError(const PasswordLock& lock, std::string_view password) {
  try {
    lock.Verify(Secret(password));
    return 0;
  } catch (const Error& error) {
    if (!password.empty()) {
      EXPECT_EQ(error.description().find(password), std::string::npos);
    }
    return error.number();
  }
}

TEST(PasswordLockTest, SetVerifyChangeAndClear) {
  testing::TempDir dir;
  auto db = Connection::Open(dir.File("p.db"), OpenMode::kCreate);
  PasswordLock lock(*db);
  EXPECT_FALSE(lock.IsSet());
  EXPECT_EQ(VerifyError(lock, "anything"), 0);  // no lock: every password opens

  lock.Change(Secret(""), Secret("s3cret;x"));
  EXPECT_TRUE(lock.IsSet());
  const auto stored = SystemTable(*db).Get("lock", "", "password");
  ASSERT_TRUE(stored.has_value());
  // rfind from position 0 asks whether the text starts with the prefix, which names the hash
  // algorithm.
  EXPECT_EQ(stored->rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(stored->find("s3cret"), std::string::npos);
  EXPECT_EQ(VerifyError(lock, "s3cret;x"), 0);
  // The ';' belongs to the password, so the part before it must not open the file.
  EXPECT_EQ(VerifyError(lock, "s3cret"), kInvalidPassword);
  EXPECT_EQ(VerifyError(lock, ""), kInvalidPassword);

  // The refused change must leave the old password in force, which the next line relies on.
  EXPECT_THROW(lock.Change(Secret("wrong"), Secret("other")), Error);
  lock.Change(Secret("s3cret;x"), Secret("other"));
  EXPECT_EQ(VerifyError(lock, "other"), 0);
  EXPECT_EQ(VerifyError(lock, "s3cret;x"), kInvalidPassword);

  lock.Change(Secret("other"), Secret(""));
  EXPECT_FALSE(lock.IsSet());
}

TEST(PasswordLockTest, SamePasswordGetsAFreshSalt) {
  testing::TempDir dir;
  auto a = Connection::Open(dir.File("a.db"), OpenMode::kCreate);
  auto b = Connection::Open(dir.File("b.db"), OpenMode::kCreate);
  // The salt is random per hash, so equal passwords in two files must not give equal rows.
  PasswordLock(*a).Change(Secret(), Secret("same"));
  PasswordLock(*b).Change(Secret(), Secret("same"));
  EXPECT_NE(SystemTable(*a).Get("lock", "", "password"),
            SystemTable(*b).Get("lock", "", "password"));
}

TEST(PasswordLockTest, ReadsThePasswordOfAConnectText) {
  // In ";xpwd=no" the key follows an 'x' and not a ';', so it does not count and the password is
  // empty.
  const std::pair<const char*, const char*> cases[] = {
      {";pwd=abc", "abc"},
      {";PWD=a;b=c", "a;b=c"},
      {"MS Access;Pwd=x y", "x y"},
      {";pwd=", ""},
      {"", ""},
      {";uid=me", ""},
      {"pwd=first", "first"},
      {";xpwd=no", ""},
  };
  for (const auto& [connect, password] : cases)
    EXPECT_EQ(PasswordFromConnect(connect).view(), password) << connect;
}

}  // namespace
}  // namespace dbupdate::dao

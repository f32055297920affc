/*
 * Opens good, damaged, locked and foreign files through OpenDatabaseFile and checks both the error
 * number and that the file's bytes stay the same. OpenError turns an open into a number, 0 for
 * success, and Bytes takes the before and after pictures. Locks are tried from a second connection
 * in this process and from a forked child that holds the file.
 */
#include "dao/storage/file_open.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

// A file that cannot be opened reads as an empty string, so the missing file goes through the same
// comparison as the others.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The connection closes on return, so the file is complete and unlocked for the test. A new file
// has no lock yet, which is why the empty current password is accepted.
void MakeDatabase(const std::string& path, const char* password = "") {
  auto db = Connection::Open(path, OpenMode::kCreate);
  db->Exec("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, 'a');");
  if (*password) PasswordLock(*db).Change(Secret(), Secret(password));
}

int32_t OpenError(const std::string& path, bool exclusive, const char* password = "") {
  try {
    // The returned connection is dropped at once, so a successful open has released its lock
    // before 0 is returned.
    OpenDatabaseFile(path, exclusive, false, Secret(password));
    return 0;
  } catch (const Error& error) {
    // An empty password is left out because find("") matches at 0 in any text.
    if (*password) {
      EXPECT_EQ(error.description().find(password), std::string::npos);
    }
    return error.number();
  }
}

// Runs `held` while a child process holds the file's exclusive lock.
template <typename F>
void WhileAnotherProcessHolds(const std::string& path, F held) {
  // The child reports on ready once it has tried for the lock, and then waits on done until the
  // parent has finished with the file.
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sqlite3* db = nullptr;
    char byte = 0;
    // Under EXCLUSIVE locking mode the COMMIT does not give the lock back, so the child holds the
    // file with no transaction open.
    const bool locked =
        sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
        sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr,
                     nullptr, nullptr) == SQLITE_OK;
    byte = locked ? 'y' : 'n';
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(done[0], &byte, 1);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'y');
  held();
  (void)!::write(done[1], &byte, 1);
  // Waiting for the child to end makes sure its lock is gone before the caller opens the file
  // again.
  int status = 0;
  ::waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

TEST(FileOpenTest, EachRefusalLeavesTheFileAsItWas) {
  testing::TempDir dir;
  const std::string good = dir.File("good.db");
  MakeDatabase(good);
  const std::string text = dir.File("text.db");
  // Over 100 bytes, so the length check passes and the first 16 bytes refuse it; the empty file
  // below fails on length.
  WriteBytes(text,
             "just some words, not a database at all, long enough to pass for a header "
             "if nothing looked at its first sixteen bytes....");
  const std::string empty = dir.File("empty.db");
  WriteBytes(empty, "");
  const std::string damaged = dir.File("damaged.db");
  // The 100-byte header stays whole, so the header check passes and the damage shows only when
  // SQLite reads the schema.
  std::string bytes = Bytes(good);
  bytes[100] = 0x01;  // page 1's b-tree page type: no such type
  WriteBytes(damaged, bytes);
  const std::string locked = dir.File("locked.db");
  MakeDatabase(locked, "right");

  struct Case {
    std::string path;
    const char* password;
    int32_t error;
  };
  const Case cases[] = {
      {dir.File("missing.db"), "", kFileNotFound},
      {text, "", kNotADatabase},
      {empty, "", kNotADatabase},
      {damaged, "", kFileDamaged},
      {locked, "wrong", kInvalidPassword},
      {locked, "", kInvalidPassword},
      {locked, "right", 0},
      {good, "whatever", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string before = Bytes(c.path);
    EXPECT_EQ(OpenError(c.path, true, c.password), c.error);
    EXPECT_EQ(Bytes(c.path), before);
  }
}

TEST(FileOpenTest, AnExclusiveOpenKeepsOthersOutUntilItCloses) {
  testing::TempDir dir;
  const std::string path = dir.File("x.db");
  MakeDatabase(path);
  const std::string before = Bytes(path);
  {
    auto held = OpenDatabaseFile(path, true, false, Secret());
    EXPECT_EQ(OpenError(path, false), kFileInUse);
    EXPECT_EQ(OpenError(path, true), kFileInUse);
    // The plain connection may open; it is the read that meets the lock.
    auto other = Connection::Open(path, OpenMode::kReadOnly);
    EXPECT_THROW(other->Exec("SELECT * FROM t"), Error);
  }
  EXPECT_EQ(OpenError(path, true), 0);
  EXPECT_EQ(Bytes(path), before);
}

TEST(FileOpenTest, AFileAnotherProcessHoldsIsInUse) {
  testing::TempDir dir;
  const std::string path = dir.File("p.db");
  MakeDatabase(path);
  const std::string before = Bytes(path);
  WhileAnotherProcessHolds(path, [&] {
    EXPECT_EQ(OpenError(path, true), kFileInUse);
    EXPECT_EQ(OpenError(path, false), kFileInUse);
  });
  EXPECT_EQ(Bytes(path), before);
  EXPECT_EQ(OpenError(path, true), 0);
}

}  // namespace
}  // namespace dbupdate::dao

/*
 * Runs the file operations on real files in a temporary folder and checks content, mode and the
 * number of files left. Failures come either from missing files or from the fault hook, which
 * returns a chosen errno for one named call. Since that hook is shared by the process, the fixture
 * clears it after each test. Counting the folder's files is how the tests notice a scratch file
 * that stayed behind.
 */
#include "control/file_ops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dbupdate/error.h"
#include "tests/support/error_from.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::files {
namespace {

void Write(const std::string& path, const std::string& content) {
  // The stream is a temporary, closed at the end of this statement, so the next line of a test
  // already finds the content in the file.
  std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened reads as "", so a missing file shows up as a content mismatch.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

int FilesIn(const std::filesystem::path& folder) {
  // The iterator skips "." and ".." but counts other hidden names, which is what makes a leftover
  // scratch file visible.
  return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

class FileOpsTest : public ::testing::Test {
 protected:
  ~FileOpsTest() override { SetFaultHook({}); }
  testing::TempDir dir_;
};

TEST_F(FileOpsTest, CopyReplacesTheDestinationWithTheSourcesBytesAndMode) {
  // With "end" added this is 3,145,731 bytes, three bytes more than three buffers of the read and
  // write loop, so a copy that stops at a buffer's edge loses the tail.
  const std::string big(3 << 20, 'x');
  Write(dir_.File("a.db"), big + "end");
  // A mode that the usual umask of 022 would not give a new file, so it can only have come from
  // the source.
  chmod(dir_.File("a.db").c_str(), 0640);
  Write(dir_.File("a.bak"), "old");
  CopyFile(dir_.File("a.db"), dir_.File("a.bak"));
  EXPECT_EQ(Read(dir_.File("a.bak")), big + "end");
  struct stat status {};
  ASSERT_EQ(stat(dir_.File("a.bak").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  // Just a.db and a.bak: the scratch file became a.bak by the rename.
  EXPECT_EQ(FilesIn(dir_.path()), 2);
}

TEST_F(FileOpsTest, ReplaceMovesTheFileOverTheDestinationKeepingTheDestinationsMode) {
  Write(dir_.File("new"), "new");
  Write(dir_.File("target"), "old");
  chmod(dir_.File("target").c_str(), 0604);
  ReplaceFile(dir_.File("new"), dir_.File("target"));
  EXPECT_EQ(Read(dir_.File("target")), "new");
  // The rename takes the old name away; nothing is copied.
  EXPECT_FALSE(IsNormalFile(dir_.File("new")));
  struct stat status {};
  ASSERT_EQ(stat(dir_.File("target").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0604u);
}

TEST_F(FileOpsTest, NormalFileIsARegularFileOrALinkToOne) {
  Write(dir_.File("f"), "x");
  std::filesystem::create_directory(dir_.path() / "d");
  std::filesystem::create_symlink(dir_.path() / "f", dir_.path() / "link");
  EXPECT_TRUE(IsNormalFile(dir_.File("f")));
  EXPECT_TRUE(IsNormalFile(dir_.File("link")));
  EXPECT_FALSE(IsNormalFile(dir_.File("d")));
  EXPECT_FALSE(IsNormalFile(dir_.File("missing")));
  DeleteFile(dir_.File("f"));
  EXPECT_FALSE(IsNormalFile(dir_.File("f")));
}

TEST_F(FileOpsTest, FailuresCarryTheirNumberAndPath) {
  const Error e = testing::ErrorFrom([&] { CopyFile(dir_.File("missing"), dir_.File("x")); });
  // ENOENT from opening the source becomes kErrFileNotFound; the literal pins the number that
  // callers see.
  EXPECT_EQ(e.number(), 53);
  EXPECT_NE(e.description().find(dir_.File("missing")), std::string::npos);
  EXPECT_EQ(testing::ErrorNumberOf([&] { DeleteFile(dir_.File("missing")); }), 53);
}

// call is a name that Check passes to the hook, error_code what the hook answers, and number what
// the thrown Error must carry.
struct InjectedFault {
  const char* call;
  int error_code;
  int32_t number;
};

class FileOpsFaultTest : public FileOpsTest, public ::testing::WithParamInterface<InjectedFault> {};

// A full disk or a read-only folder at any step of a copy leaves the
// destination as it was and no stray file behind.
TEST_P(FileOpsFaultTest, AFailedCopyLeavesTheDestinationWhole) {
  Write(dir_.File("a.db"), "new content");
  Write(dir_.File("a.bak"), "old content");
  const InjectedFault fault = GetParam();
  // Other calls get 0 and really happen, so the copy proceeds up to the chosen step. "fsync" first
  // meets the scratch file's own flush, so even that fault comes before the rename.
  SetFaultHook([&](std::string_view call, const std::string&) {
    return call == fault.call ? fault.error_code : 0;
  });
  const Error e = testing::ErrorFrom([&] { CopyFile(dir_.File("a.db"), dir_.File("a.bak")); });
  EXPECT_EQ(e.number(), fault.number);
  EXPECT_NE(e.description().find("a.bak"), std::string::npos);
  EXPECT_EQ(Read(dir_.File("a.bak")), "old content");
  EXPECT_EQ(FilesIn(dir_.path()), 2);
}

INSTANTIATE_TEST_SUITE_P(Faults, FileOpsFaultTest,
                         ::testing::Values(InjectedFault{"create", EROFS, kErrPermissionDenied},
                                           InjectedFault{"create", EACCES, kErrPermissionDenied},
                                           InjectedFault{"write", ENOSPC, kErrDiskFull},
                                           InjectedFault{"fsync", EIO, kErrDeviceIo},
                                           InjectedFault{"rename", ENOSPC, kErrDiskFull}),
                         [](const ::testing::TestParamInfo<InjectedFault>& info) {
                           // Test names must be unique and "create" occurs twice, so the errno
                           // value is added: create_30 and create_13 on Linux.
                           return std::string(info.param.call) + "_" +
                                  std::to_string(info.param.error_code);
                         });

TEST_F(FileOpsTest, AFailedReplaceLeavesBothFiles) {
  Write(dir_.File("new"), "new");
  Write(dir_.File("target"), "old");
  SetFaultHook([](std::string_view call, const std::string&) { return call == "rename" ? EROFS : 0; });
  // The fault comes after from was given the target's mode and flushed, but before either name
  // changes.
  EXPECT_THROW(ReplaceFile(dir_.File("new"), dir_.File("target")), Error);
  EXPECT_EQ(Read(dir_.File("target")), "old");
  EXPECT_EQ(Read(dir_.File("new")), "new");
}

TEST(FolderOfTest, UpToTheLastSlash) {
  EXPECT_EQ(FolderOf("/data/app/shop.db"), "/data/app/");
  EXPECT_EQ(FolderOf("shop.db"), "");
  // Only '/' separates folders; a colon is an ordinary character.
  EXPECT_EQ(FolderOf("c:shop.db"), "");
  EXPECT_EQ(FolderOf("/shop.db"), "/");
}

}  // namespace
}  // namespace dbupdate::files

/*
 * Ties a uniquely named folder to the life of an object.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace dbupdate::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dbupdate-test-XXXXXX").string();
  // mkdtemp writes the final name over the X's in pattern.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken rights from the folder, which would block the removal.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace dbupdate::testing

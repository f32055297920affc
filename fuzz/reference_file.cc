// libFuzzer target: any bytes opened as a reference, read-only, the way a
// run opens one, and its whole model read (tables, fields, indexes,
// relations). A refusal is an Error; a crash, a sanitizer finding or any
// other exception is a fault. The bytes go to one file in a folder of the
// process's own, removed at exit.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dao/sqlite/workspace.h"
#include "dbupdate/error.h"

namespace {

class Folder {
 public:
  Folder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "dbupdate-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

void ReadModel(dbupdate::dao::Database& database) {
  (void)database.Version();
  for (const auto& table : database.TableDefs().Members()) {
    for (const auto& field : table->Fields().Members()) {
      (void)field->Type();
      (void)field->DefaultValue();
      (void)field->ValidationRule();
    }
    for (const auto& index : table->Indexes().Members()) (void)index->Fields().Count();
  }
  for (const auto& relation : database.Relations().Members()) (void)relation->Fields().Count();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Folder folder;
  const std::string path = folder.File("reference.db");
  for (const char* suffix : {"-journal", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    dbupdate::dao::Workspace workspace;
    auto database = workspace.OpenDatabase(path, false, true, "");
    ReadModel(*database);
    workspace.Close();
  } catch (const dbupdate::Error&) {
    // a refused file: what the run reports
  }
  return 0;
}

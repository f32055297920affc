// A file's schema as SQLite itself reports it (its pragmas, its column
// metadata and the statements it keeps), for tests that check that a target
// ended up declared like its reference whoever wrote the two. Files are
// made by the sqlite3 shell, so no test depends on our own writer alone.
#pragma once

#include <string>
#include <vector>

namespace dbupdate::testing {

// Runs the sqlite3 shell on path with sql on its standard input; fails the
// calling test (ADD_FAILURE) when the shell reports an error.
void MakeWithShell(const std::string& path, const std::string& sql);

// One sorted line per fact: every user table's kind and options (table_list),
// its columns (table_xinfo, with collation and auto-increment from the
// column metadata), its CHECK expressions, its indexes (index_list,
// index_xinfo, the WHERE and expression texts), its foreign keys (the
// referenced table as SQLite matches it, without letter case), every view
// and trigger but ours with its statement, and user_version and
// application_id. Texts inside statements compare without quotes, blanks or
// letter case; the statements of views and triggers compare exactly.
std::vector<std::string> NativeSchema(const std::string& path);

// The lines only one side holds, marked "-" (expected) or "+" (actual).
std::string LinesDifference(const std::vector<std::string>& expected,
                            const std::vector<std::string>& actual);

// What integrity_check and foreign_key_check report beyond "ok"; empty for
// a sound file.
std::vector<std::string> FileProblems(const std::string& path);

}  // namespace dbupdate::testing

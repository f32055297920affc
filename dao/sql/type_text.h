// A column's declared type as SQLite itself reads it from the statement: not
// by its tokens but by the characters of the type's text, which gives
// results no tokenizer would (a quoted first word ends the type, so
// "VARCHAR"(10) is VARCHAR; comments between the words stay in it; a type
// ending in ALWAYS loses that word). Pure functions; nothing here fails.
#pragma once

#include <string>
#include <string_view>

namespace dbupdate::dao::sql {

// span: the type's tokens as written, first to last, with the GENERATED
// ALWAYS that follows them when it does. The declared type exactly as
// PRAGMA table_xinfo shows it ("" for none).
std::string SqliteTypeText(std::string_view span);

// What SQLite keeps of the span as the type, as written: the span less a
// GENERATED ALWAYS it takes off the end.
std::string_view KeptTypeText(std::string_view span);

// "INT", "INTEGER", "REAL", "TEXT", "BLOB" or "ANY" when SQLite takes the
// span for that type (what a STRICT table accepts, and what makes a sole
// INTEGER key the rowid); "" for any other.
std::string StandardType(std::string_view span);

// The words of a type as written, as SQLite reads them: the declared type
// SQLite shows, with its words unquoted, comments left out, joined by one
// blank, and a size without blanks ("NUMERIC ( 10 , 2 )" gives
// "NUMERIC(10,2)"; "my type"(5) gives my type).
std::string TypeWords(std::string_view written);

}  // namespace dbupdate::dao::sql

// The catalogue's model read from the file: every table and relation at
// the start and on a reload, our system table once it is made, and one
// table again after SQLite renamed in it. Uids stay with what they named;
// holds no state of its own; fails with the reader's Errors.
#pragma once

#include <string>

namespace dbupdate::dao {

class Catalog;
struct TableState;

class CatalogLoader {
 public:
  explicit CatalogLoader(Catalog& catalog) : catalog_(catalog) {}
  CatalogLoader(const CatalogLoader&) = delete;
  CatalogLoader& operator=(const CatalogLoader&) = delete;

  // Replaces the model by the file's schema, with fresh uids.
  void Load();
  // Loads again, marking what was there dropped; only when no table waits
  // for its rebuild.
  void Reload();
  // Our system table, made on first use, is a table of the file like any other.
  void ShowSystemTable();
  // Names in the model follow a rename SQLite made in the file; the uids stay.
  void RefreshFromFile(TableState& table);

 private:
  Catalog& catalog_;
};

}  // namespace dbupdate::dao

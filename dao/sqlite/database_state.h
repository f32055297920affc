// What a SqliteDatabase holds: its connection, the catalog of its schema and
// the two collections over it. Shared by the units that implement it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dao/catalog/catalog.h"
#include "dao/records/quarantine.h"
#include "dao/sqlite/database.h"
#include "dao/sqlite/model_objects.h"

namespace dbupdate::dao {

class TableDefList : private Owner<TableDef>, public OwnedCollection<TableDef, TableDefCollection> {
 public:
  explicit TableDefList(Catalog& catalog)
      : OwnedCollection(static_cast<Owner<TableDef>&>(*this)), catalog_(catalog) {}
  using OwnedCollection::Item;
  // Found in the catalog by name, without making an object of every table.
  Ptr Item(std::string_view name) const override;

 private:
  std::vector<std::shared_ptr<TableDef>> Current() override;
  size_t MemberCount() override { return catalog_.tables().size(); }
  std::shared_ptr<TableDef> MemberAt(size_t index) override {
    return ObjectFor(catalog_.tables()[index]);
  }
  void AppendMember(const std::shared_ptr<TableDef>& member) override;
  void DeleteMember(std::string_view name) override;
  void RefreshMembers() override;
  std::shared_ptr<TableDef> ObjectFor(const std::shared_ptr<TableState>& state);

  Catalog& catalog_;
  LiveObjects<TableDefObject, const TableState*> objects_;
};

class RelationList : private Owner<Relation>, public OwnedCollection<Relation, RelationCollection> {
 public:
  explicit RelationList(Catalog& catalog)
      : OwnedCollection(static_cast<Owner<Relation>&>(*this)), catalog_(catalog) {}
  using OwnedCollection::Item;
  // Found in the catalog by name, without making an object of every relation.
  Ptr Item(std::string_view name) const override;

 private:
  std::vector<std::shared_ptr<Relation>> Current() override;
  size_t MemberCount() override { return catalog_.relations().size(); }
  std::shared_ptr<Relation> MemberAt(size_t index) override {
    return ObjectFor(catalog_.relations()[index]);
  }
  void AppendMember(const std::shared_ptr<Relation>& member) override;
  void DeleteMember(std::string_view name) override;
  void RefreshMembers() override;
  std::shared_ptr<Relation> ObjectFor(const std::shared_ptr<RelationState>& state);

  Catalog& catalog_;
  LiveObjects<RelationObject, const RelationState*> objects_;
};

struct SqliteDatabase::State {
  explicit State(std::unique_ptr<Connection> opened)
      : connection(std::move(opened)),
        catalog(*connection),
        table_defs(catalog),
        relations(catalog) {}
  std::unique_ptr<Connection> connection;
  Catalog catalog;
  TableDefList table_defs;
  RelationList relations;
  std::string path;
  bool open = true;
  std::shared_ptr<Quarantine> quarantine;
};

}  // namespace dbupdate::dao

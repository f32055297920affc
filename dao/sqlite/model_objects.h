// The concrete objects of the model. An object made by a Create call holds
// its own definition until Append; from then on it reads and writes the
// catalog's definition of the member it became, found by its uid, so it
// follows renames and fails with 3420 once the member is gone.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dao/catalog/catalog.h"
#include "dao/model/objects.h"
#include "dao/sqlite/live_objects.h"
#include "dao/sqlite/owned_collection.h"

namespace dbupdate::dao {

class FieldObject : public Field {
 public:
  enum class Role { kTable, kIndex, kRelation };
  FieldObject(Catalog& catalog, Role role, std::string name);

  std::string Name() const override;
  void SetName(const std::string& name) override;
  int16_t Type() const override;
  void SetType(int16_t type) override;
  int32_t Size() const override;
  void SetSize(int32_t size) override;
  std::string DeclaredType() const override;
  void SetDeclaredType(const std::string& declared) override;
  int32_t Attributes() const override;
  void SetAttributes(int32_t attributes) override;
  Value DefaultValue() const override;
  void SetDefaultValue(const Value& value) override;
  int16_t OrdinalPosition() const override;
  void SetOrdinalPosition(int16_t position) override;
  bool Required() const override;
  void SetRequired(bool required) override;
  bool AllowZeroLength() const override;
  void SetAllowZeroLength(bool allow) override;
  std::string ValidationRule() const override;
  void SetValidationRule(const std::string& rule) override;
  std::string ValidationText() const override;
  void SetValidationText(const std::string& text) override;
  std::string ForeignName() const override;
  void SetForeignName(const std::string& name) override;
  std::string Collate() const override;
  void SetCollate(const std::string& collation) override;
  bool KeyWithoutNotNull() const override;
  void SetKeyWithoutNotNull(bool without) override;
  // Made on first use: a schema holds far more objects than anyone asks the properties of.
  PropertyCollection& Properties() override {
    if (properties_.empty()) BuildProperties();
    return properties_;
  }

  Role role() const { return role_; }
  bool appended() const { return table_ != nullptr || frozen_; }
  // A table field becomes the member uid of table.
  void Attach(std::shared_ptr<TableState> table, int64_t uid);
  // An index or relation field whose owner has been appended: read only.
  void Freeze() { frozen_ = true; }
  // The definition now: the catalog's once appended, else the object's own.
  const FieldSpec& spec() const;
  FieldSpec& detached_spec() { return own(); }
  const std::string& foreign_name() const { return foreign_name_; }

 private:
  void BuildProperties();
  void RefuseWhenAppended(const char* property) const;
  template <typename Edit>
  void ChangeAppended(Edit edit);
  FieldSpec& own();

  Catalog& catalog_;
  Role role_;
  // The object's own definition until Attach; then only the uid that finds
  // the catalog's, and the name last known for messages.
  std::unique_ptr<FieldSpec> own_;
  int64_t uid_ = 0;
  std::string name_;
  std::string foreign_name_;
  std::shared_ptr<TableState> table_;
  bool frozen_ = false;
  PropertyList properties_;
};

// Fields of an index or relation: the owner's own list.
class FieldList : public Owner<Field>, public OwnedCollection<Field, FieldCollection> {
 public:
  explicit FieldList(FieldObject::Role role)
      : OwnedCollection(static_cast<Owner<Field>&>(*this)), role_(role) {}

  std::vector<std::shared_ptr<Field>> Current() override {
    return {fields_.begin(), fields_.end()};
  }
  void AppendMember(const std::shared_ptr<Field>& member) override;
  void DeleteMember(std::string_view name) override;
  const std::vector<std::shared_ptr<FieldObject>>& fields() const { return fields_; }
  void Replace(std::vector<std::shared_ptr<FieldObject>> fields) { fields_ = std::move(fields); }
  // Once frozen, Append goes through this, when set; Delete stays refused.
  using AppendHook = std::function<void(const FieldObject& field)>;
  void Freeze(AppendHook on_append = nullptr);

 private:
  FieldObject::Role role_;
  bool frozen_ = false;
  AppendHook on_append_;
  std::vector<std::shared_ptr<FieldObject>> fields_;
};

class IndexObject : public Index {
 public:
  IndexObject(Catalog& catalog, std::string name);
  std::string Name() const override;
  void SetName(const std::string& name) override;
  FieldCollection& Fields() override;
  bool Primary() const override;
  void SetPrimary(bool primary) override;
  bool Unique() const override;
  void SetUnique(bool unique) override;
  bool Required() const override;
  void SetRequired(bool required) override;
  bool IgnoreNulls() const override;
  void SetIgnoreNulls(bool ignore) override;
  bool Foreign() const override;
  // False only for a relation's index that the file leaves to the relation
  // (as files of other writers do); setting it makes or drops that index.
  bool Stored() const;
  void SetStored(bool stored);
  // How the file declares the index: kIndexOfItsOwn, or a UNIQUE constraint
  // of the table's statement, at its column or among the table's
  // constraints; named: the constraint carries the index's name. Set before
  // the append only.
  int32_t Constraint() const;
  void SetConstraint(int32_t form);
  bool ConstraintNamed() const;
  void SetConstraintNamed(bool named);
  std::string Where() const override;
  void SetWhere(const std::string& condition) override;
  // Made on first use: a schema holds far more objects than anyone asks the properties of.
  PropertyCollection& Properties() override {
    if (properties_.empty()) BuildProperties();
    return properties_;
  }
  std::shared_ptr<Field> CreateField(const std::string& name) override;

  bool appended() const { return table_ != nullptr; }
  void Attach(std::shared_ptr<TableState> table, int64_t uid);
  const IndexSpec& spec() const;
  // The definition with the fields as they stand in the object's Fields.
  IndexSpec Definition() const;

 private:
  void BuildProperties();
  void RefuseWhenAppended(const char* property) const;
  void SyncFields();

  Catalog& catalog_;
  IndexSpec spec_;
  std::shared_ptr<TableState> table_;
  FieldList fields_;
  PropertyList properties_;
};

class TableDefObject : public TableDef, private Owner<Field> {
 public:
  TableDefObject(Catalog& catalog, std::string name);
  std::string Name() const override;
  void SetName(const std::string& name) override;
  int32_t Attributes() const override;
  void SetAttributes(int32_t attributes) override;
  FieldCollection& Fields() override { return fields_; }
  IndexCollection& Indexes() override { return indexes_; }
  PropertyCollection& Properties() override { return properties_; }
  std::shared_ptr<Field> CreateField(const std::string& name, int16_t type = 0,
                                     int32_t size = 0) override;
  std::shared_ptr<Index> CreateIndex(const std::string& name) override;
  TableDeclaration Declaration() const override;
  void SetDeclaration(const TableDeclaration& declaration) override;

  bool appended() const { return table_ != nullptr; }
  // Writes the new table to the file; the object becomes that table.
  void AppendTo(Catalog& catalog);
  void Attach(std::shared_ptr<TableState> table);
  const std::shared_ptr<TableState>& state() const { return table_; }

 private:
  class IndexOwner : public Owner<Index> {
   public:
    explicit IndexOwner(TableDefObject& table) : table_(table) {}
    std::vector<std::shared_ptr<Index>> Current() override;
    size_t MemberCount() override;
    std::shared_ptr<Index> MemberAt(size_t index) override;
    void AppendMember(const std::shared_ptr<Index>& member) override;
    void DeleteMember(std::string_view name) override;

   private:
    TableDefObject& table_;
  };

  std::vector<std::shared_ptr<Field>> Current() override;
  size_t MemberCount() override;
  std::shared_ptr<Field> MemberAt(size_t index) override;
  void AppendMember(const std::shared_ptr<Field>& member) override;
  void DeleteMember(std::string_view name) override;
  std::shared_ptr<FieldObject> FieldFor(const FieldSpec& spec);
  std::shared_ptr<IndexObject> IndexFor(const IndexSpec& spec);

  Catalog& catalog_;
  std::string name_;
  int32_t attributes_ = 0;        // until appended
  TableDeclaration declaration_;  // until appended
  std::shared_ptr<TableState> table_;
  std::vector<std::shared_ptr<FieldObject>> own_fields_;
  std::vector<std::shared_ptr<IndexObject>> own_indexes_;
  LiveObjects<FieldObject> field_objects_;
  LiveObjects<IndexObject> index_objects_;
  IndexOwner index_owner_;
  OwnedCollection<Field, FieldCollection> fields_;
  OwnedCollection<Index, IndexCollection> indexes_;
  PropertyList properties_;
};

class RelationObject : public Relation {
 public:
  RelationObject(Catalog& catalog, std::string name, std::string table, std::string foreign_table,
                 int32_t attributes);
  std::string Name() const override;
  std::string Table() const override;
  void SetTable(const std::string& table) override;
  std::string ForeignTable() const override;
  void SetForeignTable(const std::string& table) override;
  int32_t Attributes() const override;
  void SetAttributes(int32_t attributes) override;
  FieldCollection& Fields() override;
  // Made on first use: a schema holds far more objects than anyone asks the properties of.
  PropertyCollection& Properties() override {
    if (properties_.empty()) BuildProperties();
    return properties_;
  }
  std::shared_ptr<Field> CreateField(const std::string& name) override;

  void SetName(const std::string& name);
  bool appended() const { return relation_ != nullptr; }
  void AppendTo(Catalog& catalog);
  void Attach(std::shared_ptr<RelationState> relation);
  const RelationSpec& spec() const;

 private:
  void BuildProperties();
  void RefuseWhenAppended(const char* property) const;
  void SyncFields();

  Catalog& catalog_;
  RelationSpec spec_;
  std::shared_ptr<RelationState> relation_;
  FieldList fields_;
  PropertyList properties_;
};

}  // namespace dbupdate::dao

// The database-object model the engine works through: tables, fields,
// indexes, relations and their properties, over an SQLite file. Objects are
// shared; one made by a Create call lives unappended until Append.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dao/model/value.h"

namespace dbupdate::dao {

// Field types, attribute bits and file formats, by the numbers the engine uses.
enum FieldType : int16_t {
  dbBoolean = 1,
  dbByte = 2,
  dbInteger = 3,
  dbLong = 4,
  dbCurrency = 5,
  dbSingle = 6,
  dbDouble = 7,
  dbDate = 8,
  dbBinary = 9,
  dbText = 10,
  dbLongBinary = 11,
  dbMemo = 12,
  dbGUID = 15,
  dbBigInt = 16,
  dbDecimal = 20,
};

inline constexpr int32_t dbSystemObject = static_cast<int32_t>(0x80000002u);
inline constexpr int32_t dbHiddenObject = 1;
inline constexpr int32_t dbFixedField = 1;
inline constexpr int32_t dbVariableField = 2;
inline constexpr int32_t dbAutoIncrField = 16;
inline constexpr int32_t dbUpdatableField = 32;
inline constexpr int32_t dbDescending = 1;  // index field attribute
inline constexpr int32_t dbRelationUnique = 1;
inline constexpr int32_t dbRelationDontEnforce = 2;
inline constexpr int32_t dbRelationUpdateCascade = 256;
inline constexpr int32_t dbRelationDeleteCascade = 4096;
// An index's Constraint property: how the file declares it.
inline constexpr int32_t kIndexOfItsOwn = 0;  // CREATE INDEX
inline constexpr int32_t kUniqueAtColumn = 1;
inline constexpr int32_t kUniqueOfTable = 2;

inline constexpr int32_t dbVersion10 = 1;
inline constexpr int32_t dbVersion11 = 8;
inline constexpr int32_t dbVersion20 = 16;
inline constexpr int32_t dbVersion30 = 32;

enum class ObjectKind { kTableDef, kField, kIndex, kRelation, kProperty };

// Every object of the model can say what kind it is.
class Object {
 public:
  virtual ~Object() = default;
  virtual ObjectKind Kind() const = 0;
};

// A named member of an object's Properties: reads and writes go to the
// owner's own property of that name; a refused write throws its Error.
class Property : public Object {
 public:
  ObjectKind Kind() const override { return ObjectKind::kProperty; }
  virtual std::string Name() const = 0;
  virtual Value GetValue() const = 0;
  virtual void SetValue(const Value& value) = 0;
};

// An ordered, named collection. Item(name) throws 3265 for an absent name;
// Members() is a snapshot, safe to walk while deleting from the collection.
template <typename T>
class Collection {
 public:
  using Ptr = std::shared_ptr<T>;
  virtual ~Collection() = default;
  virtual int32_t Count() const = 0;
  virtual Ptr Item(int32_t index) const = 0;
  virtual Ptr Item(std::string_view name) const = 0;
  // Adds an object made by a Create call and not yet appended anywhere.
  virtual void Append(const Ptr& object) = 0;
  // Removes the member from the collection and, for an appended owner, from the file.
  virtual void Delete(std::string_view name) = 0;
  // Makes the collection show the file as it is now.
  virtual void Refresh() = 0;

  std::vector<Ptr> Members() const {
    std::vector<Ptr> members;
    const int32_t count = Count();
    members.reserve(count);
    for (int32_t i = 0; i < count; ++i) members.push_back(Item(i));
    return members;
  }
};

class PropertyCollection : public Collection<Property> {};

// A field of a table, an index or a relation. Index fields use Name (a
// column's, or an expression's text), Attributes (dbDescending) and Collate;
// relation fields use Name and ForeignName.
class Field : public Object {
 public:
  ObjectKind Kind() const override { return ObjectKind::kField; }
  virtual std::string Name() const = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual int16_t Type() const = 0;
  virtual void SetType(int16_t type) = 0;
  virtual int32_t Size() const = 0;
  virtual void SetSize(int32_t size) = 0;
  // The column's declared type as the file writes it: as its writer wrote
  // it, quotes included ("" for none), or the layer's spelling of Type and
  // Size. Setting it (before Append, after Type and Size) sets Type and
  // Size from it; a text that is not exactly one type name fails with 3259.
  virtual std::string DeclaredType() const = 0;
  virtual void SetDeclaredType(const std::string& declared) = 0;
  virtual int32_t Attributes() const = 0;
  virtual void SetAttributes(int32_t attributes) = 0;
  // Null when the field has no default; else the default's text as written.
  virtual Value DefaultValue() const = 0;
  virtual void SetDefaultValue(const Value& value) = 0;
  virtual int16_t OrdinalPosition() const = 0;
  virtual void SetOrdinalPosition(int16_t position) = 0;
  virtual bool Required() const = 0;
  virtual void SetRequired(bool required) = 0;
  virtual bool AllowZeroLength() const = 0;
  virtual void SetAllowZeroLength(bool allow) = 0;
  virtual std::string ValidationRule() const = 0;
  virtual void SetValidationRule(const std::string& rule) = 0;
  virtual std::string ValidationText() const = 0;
  virtual void SetValidationText(const std::string& text) = 0;
  virtual std::string ForeignName() const = 0;
  virtual void SetForeignName(const std::string& name) = 0;
  // The collation of a table or index field as written (NOCASE, RTRIM, ...);
  // empty for the database's default.
  virtual std::string Collate() const = 0;
  virtual void SetCollate(const std::string& collation) = 0;
  // A key column declared without NOT NULL (a rowid table's key then takes
  // nulls, as SQLite has it): written back so. Set before Append; a key of
  // the layer's own says NOT NULL.
  virtual bool KeyWithoutNotNull() const = 0;
  virtual void SetKeyWithoutNotNull(bool without) = 0;
  virtual PropertyCollection& Properties() = 0;
};

class FieldCollection : public Collection<Field> {};

class Index : public Object {
 public:
  ObjectKind Kind() const override { return ObjectKind::kIndex; }
  virtual std::string Name() const = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual FieldCollection& Fields() = 0;
  virtual bool Primary() const = 0;
  virtual void SetPrimary(bool primary) = 0;
  virtual bool Unique() const = 0;
  virtual void SetUnique(bool unique) = 0;
  virtual bool Required() const = 0;
  virtual void SetRequired(bool required) = 0;
  virtual bool IgnoreNulls() const = 0;
  virtual void SetIgnoreNulls(bool ignore) = 0;
  // True for the index a relation keeps on its foreign table; read only.
  virtual bool Foreign() const = 0;
  // A partial index's own condition as written; empty when it holds every
  // row or only the rows IgnoreNulls leaves.
  virtual std::string Where() const = 0;
  virtual void SetWhere(const std::string& condition) = 0;
  virtual PropertyCollection& Properties() = 0;
  // A field for this index's Fields, not yet appended.
  virtual std::shared_ptr<Field> CreateField(const std::string& name) = 0;
};

class IndexCollection : public Collection<Index> {};

// A generated column, which is no field: its definition as the table's
// statement writes it, and the field it follows (empty: it comes first).
struct GeneratedColumn {
  std::string definition;
  std::string after;
  bool operator==(const GeneratedColumn&) const = default;
};

// What a table's statement declares beyond its fields and indexes, as the
// statement writes it. WITHOUT ROWID takes effect once the table has a
// primary key, AUTOINCREMENT once that key is the rowid's own column.
struct TableDeclaration {
  bool strict = false;
  bool without_rowid = false;
  bool autoincrement = false;
  // "CHECK (expr)" or "CONSTRAINT name CHECK (expr)", in the statement's order.
  std::vector<std::string> checks;
  std::vector<GeneratedColumn> generated;
  bool operator==(const TableDeclaration&) const = default;
};

class TableDef : public Object {
 public:
  ObjectKind Kind() const override { return ObjectKind::kTableDef; }
  virtual std::string Name() const = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual int32_t Attributes() const = 0;
  // Only dbHiddenObject can change; any other bit fails with 3219.
  virtual void SetAttributes(int32_t attributes) = 0;
  virtual FieldCollection& Fields() = 0;
  virtual IndexCollection& Indexes() = 0;
  virtual PropertyCollection& Properties() = 0;
  // A table field, not yet appended; type 0 leaves the type to be set later.
  virtual std::shared_ptr<Field> CreateField(const std::string& name, int16_t type = 0,
                                             int32_t size = 0) = 0;
  virtual std::shared_ptr<Index> CreateIndex(const std::string& name) = 0;
  // Setting it on an appended table rebuilds the table with its rows.
  virtual TableDeclaration Declaration() const = 0;
  virtual void SetDeclaration(const TableDeclaration& declaration) = 0;
};

class TableDefCollection : public Collection<TableDef> {};

// A view or trigger of a file, which is no object of the model: the
// statement SQLite keeps for it.
struct StoredStatement {
  std::string type;  // "view" or "trigger"
  std::string name;
  std::string table;  // what a trigger is on; a view's own name
  std::string sql;
  bool operator==(const StoredStatement&) const = default;
};

class Relation : public Object {
 public:
  ObjectKind Kind() const override { return ObjectKind::kRelation; }
  virtual std::string Name() const = 0;
  // The primary (referenced) table.
  virtual std::string Table() const = 0;
  virtual void SetTable(const std::string& table) = 0;
  // The table that holds the foreign key.
  virtual std::string ForeignTable() const = 0;
  virtual void SetForeignTable(const std::string& table) = 0;
  virtual int32_t Attributes() const = 0;
  virtual void SetAttributes(int32_t attributes) = 0;
  // Name is the field of Table, ForeignName the field of ForeignTable.
  virtual FieldCollection& Fields() = 0;
  virtual PropertyCollection& Properties() = 0;
  virtual std::shared_ptr<Field> CreateField(const std::string& name) = 0;
};

class RelationCollection : public Collection<Relation> {};

}  // namespace dbupdate::dao

/*
 * A table object has two states, told apart by table_. While it is null, the name, attributes,
 * declaration, fields and indexes are gathered in the object; once it is set, reads come from the
 * catalog's shared state and changes go to the catalog's change objects. AppendTo makes the step
 * from one to the other: it hands over a complete definition and then ties the field and index
 * objects already given out to it. The field collection is served by the table itself and the
 * index collection by the nested IndexOwner, with the same two branches in each method.
 */
#include "dao/catalog/schema_sql.h"
#include "dao/convert/type_map.h"
#include "dao/sqlite/model_objects.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

TableDefObject::TableDefObject(Catalog& catalog, std::string name)
    : catalog_(catalog),
      name_(std::move(name)),
      index_owner_(*this),
      fields_(*this),
      indexes_(index_owner_) {
  properties_.Add(
      "Name", [this] { return Value(Name()); }, [this](const Value& v) { SetName(AsText(v)); });
  properties_.Add(
      "Attributes", [this] { return Value(static_cast<int64_t>(Attributes())); },
      [this](const Value& v) { SetAttributes(static_cast<int32_t>(AsInteger(v))); });
}

// Also serves as the check for a dropped table: other methods call it and ignore the result, just
// to throw before they touch table_->spec.
std::string TableDefObject::Name() const {
  if (!table_) return name_;
  if (table_->dropped) {
    throw Error(kErrObjectInvalid, "Object invalid or no longer set: table '" + name_ + "'.",
                kErrorSource);
  }
  return table_->spec.name;
}

void TableDefObject::SetName(const std::string& name) {
  if (table_) {
    // A rename that throws leaves name_ as it was, so the local copy, which the dropped-table
    // message uses, changes only after the catalog has.
    catalog_.table_changes().Rename(*table_, name);
  }
  name_ = name;
}

int32_t TableDefObject::Attributes() const {
  if (!table_) return attributes_;
  Name();
  return table_->spec.attributes;
}

void TableDefObject::SetAttributes(int32_t attributes) {
  const int32_t current = Attributes();
  if (attributes == current) return;
  // XOR leaves the bits that differ, and the mask removes the hidden one. Going from 0 to
  // dbHiddenObject leaves 0 and passes; a change that also touches another bit leaves that bit set
  // and is refused.
  if ((attributes ^ current) & ~dbHiddenObject) {
    ThrowInvalidOperation("only the hidden bit of a table's Attributes can be changed");
  }
  if (table_) {
    catalog_.table_changes().SetHidden(*table_, (attributes & dbHiddenObject) != 0);
  } else {
    attributes_ = attributes;
  }
}

std::shared_ptr<Field> TableDefObject::CreateField(const std::string& name, int16_t type,
                                                   int32_t size) {
  auto field = std::make_shared<FieldObject>(catalog_, FieldObject::Role::kTable, name);
  FieldSpec& spec = field->detached_spec();
  // Type 0 means not yet chosen: only the size is noted here, and AppendMember refuses the field
  // until it has a type.
  if (type != 0) {
    DeclaredType(type, size, false);
    spec.type = type;
    // A nonzero FixedSize wins over the caller's size: if it is 4 and the caller asks for 10, 4 is
    // stored. Where it is 0, the 10 is kept.
    spec.size = FixedSize(type) ? FixedSize(type) : size;
    spec.attributes = IsTextType(type) || type == dbBinary || type == dbLongBinary ? dbVariableField
                                                                                   : dbFixedField;
  } else {
    spec.size = size;
  }
  return field;
}

std::shared_ptr<Index> TableDefObject::CreateIndex(const std::string& name) {
  return std::make_shared<IndexObject>(catalog_, name);
}

TableDeclaration TableDefObject::Declaration() const {
  if (!table_) return declaration_;
  Name();
  return DeclarationOf(table_->spec);
}

void TableDefObject::SetDeclaration(const TableDeclaration& declaration) {
  if (table_) {
    Name();
    catalog_.table_changes().SetDeclaration(*table_, declaration);
    return;
  }
  declaration_ = declaration;
}

// A field's object lives while someone holds it; one made again reads the
// same definition from the catalog.
std::shared_ptr<FieldObject> TableDefObject::FieldFor(const FieldSpec& spec) {
  // Looked up by uid, so repeated reads of the collection give the same object while a caller
  // holds it.
  if (auto live = field_objects_.Find(spec.uid)) return live;
  auto made = field_objects_.Adopt(spec.uid,
                                   new FieldObject(catalog_, FieldObject::Role::kTable, spec.name));
  made->Attach(table_, spec.uid);
  return made;
}

// As a field's: kept while held, made again alike from the catalog.
std::shared_ptr<IndexObject> TableDefObject::IndexFor(const IndexSpec& spec) {
  if (auto live = index_objects_.Find(spec.uid)) return live;
  auto made = index_objects_.Adopt(spec.uid, new IndexObject(catalog_, spec.name));
  made->Attach(table_, spec.uid);
  return made;
}

std::vector<std::shared_ptr<Field>> TableDefObject::Current() {
  // The caller gets a list of its own, so deleting members while walking it does no harm to the
  // walk.
  if (!table_) return {own_fields_.begin(), own_fields_.end()};
  Name();
  std::vector<std::shared_ptr<Field>> fields;
  fields.reserve(table_->spec.fields.size());
  for (const auto& spec : table_->spec.fields) fields.push_back(FieldFor(spec));
  return fields;
}

size_t TableDefObject::MemberCount() {
  if (!table_) return own_fields_.size();
  Name();
  return table_->spec.fields.size();
}

// Neither the range nor a dropped table is checked here. OwnedCollection::Item calls MemberCount
// first, which does both; another caller has to do the same.
std::shared_ptr<Field> TableDefObject::MemberAt(size_t index) {
  if (!table_) return own_fields_[index];
  return FieldFor(table_->spec.fields[index]);
}

void TableDefObject::AppendMember(const std::shared_ptr<Field>& member) {
  // The cast gives null for a null pointer and for a Field of another class, so both are refused
  // together with relation fields and fields already appended.
  auto field = std::dynamic_pointer_cast<FieldObject>(member);
  if (!field || field->role() != FieldObject::Role::kTable || field->appended()) {
    ThrowInvalidOperation("the field was not made by a table or is appended already");
  }
  if (field->Type() == 0) {
    throw Error(kErrInvalidFieldType,
                "Invalid field data type: field '" + field->Name() + "' has none.", kErrorSource);
  }
  if (table_) {
    Name();
    const int64_t uid = catalog_.field_changes().Append(*table_, field->detached_spec());
    field->Attach(table_, uid);
    // Remembering the caller's own object under its new uid makes FieldFor return it later instead
    // of building a second one for the same field.
    field_objects_.Remember(uid, field);
    return;
  }
  for (const auto& other : own_fields_) {
    // The same object twice is a misuse of the call and gets its own error; a different object
    // with an equal name is a duplicate definition.
    if (other == field) ThrowInvalidOperation("the field is in the table already");
    if (other->Name() == field->Name()) {
      throw Error(kErrFieldDefinedTwice,
                  "Can't define field '" + field->Name() + "' more than once.", kErrorSource);
    }
  }
  const auto& ordinal = field->detached_spec().ordinal;
  // An ordinal counts only if it falls inside the present list. With three fields, ordinal 1 puts
  // the new one between the first and the second, while 3, -1 or no ordinal puts it at the end.
  const size_t position =
      ordinal && *ordinal >= 0 && static_cast<size_t>(*ordinal) < own_fields_.size()
          ? static_cast<size_t>(*ordinal)
          : own_fields_.size();
  own_fields_.insert(own_fields_.begin() + static_cast<std::ptrdiff_t>(position), field);
}

void TableDefObject::DeleteMember(std::string_view name) {
  if (table_) {
    Name();
    catalog_.field_changes().Delete(*table_, std::string(name));
    return;
  }
  for (auto it = own_fields_.begin(); it != own_fields_.end(); ++it) {
    if ((*it)->Name() == name) {
      // Drops only the table's share; a caller who holds the field keeps it. Returning at once
      // matters, as erase has made the iterator invalid.
      own_fields_.erase(it);
      return;
    }
  }
  ThrowNotFound(name);
}

std::vector<std::shared_ptr<Index>> TableDefObject::IndexOwner::Current() {
  if (!table_.table_) return {table_.own_indexes_.begin(), table_.own_indexes_.end()};
  table_.Name();
  std::vector<std::shared_ptr<Index>> indexes;
  for (const auto& spec : table_.table_->spec.indexes) indexes.push_back(table_.IndexFor(spec));
  return indexes;
}

size_t TableDefObject::IndexOwner::MemberCount() {
  if (!table_.table_) return table_.own_indexes_.size();
  table_.Name();
  return table_.table_->spec.indexes.size();
}

std::shared_ptr<Index> TableDefObject::IndexOwner::MemberAt(size_t index) {
  if (!table_.table_) return table_.own_indexes_[index];
  return table_.IndexFor(table_.table_->spec.indexes[index]);
}

// Follows the same path as a field's append, except that an index has no position and goes last.
void TableDefObject::IndexOwner::AppendMember(const std::shared_ptr<Index>& member) {
  auto index = std::dynamic_pointer_cast<IndexObject>(member);
  if (!index || index->appended()) ThrowInvalidOperation("the index is appended already");
  if (table_.table_) {
    table_.Name();
    const int64_t uid = table_.catalog_.index_changes().Append(*table_.table_, index->Definition());
    index->Attach(table_.table_, uid);
    table_.index_objects_.Remember(uid, index);
    return;
  }
  for (const auto& other : table_.own_indexes_) {
    // Unlike with fields, the same object and an equal name give one and the same error.
    if (other == index || other->Name() == index->Name()) {
      throw Error(kErrIndexNameTaken, "Index '" + index->Name() + "' already exists.",
                  kErrorSource);
    }
  }
  table_.own_indexes_.push_back(index);
}

void TableDefObject::IndexOwner::DeleteMember(std::string_view name) {
  if (table_.table_) {
    table_.Name();
    table_.catalog_.index_changes().Delete(*table_.table_, std::string(name));
    return;
  }
  auto& own = table_.own_indexes_;
  for (auto it = own.begin(); it != own.end(); ++it) {
    if ((*it)->Name() == name) {
      own.erase(it);
      return;
    }
  }
  ThrowNotFound(name);
}

void TableDefObject::AppendTo(Catalog& catalog) {
  // A catalog other than the one the table was created with is refused too, since the uids and all
  // later changes go through catalog_.
  if (table_ || &catalog != &catalog_) ThrowInvalidOperation("the table is appended already");
  TableSpec spec;
  spec.name = name_;
  spec.attributes = attributes_;
  Declare(spec, declaration_);
  for (const auto& field : own_fields_) {
    FieldSpec definition = field->detached_spec();
    // The uid goes into the copy in spec, not into the field object, which learns it only after
    // the append has succeeded.
    definition.uid = catalog_.NewUid();
    spec.fields.push_back(std::move(definition));
  }
  for (const auto& index : own_indexes_) {
    IndexSpec definition = index->Definition();
    definition.uid = catalog_.NewUid();
    spec.indexes.push_back(std::move(definition));
  }
  // Everything that can be refused comes before table_ is set. If this throws, the object still
  // has its own fields and indexes and can be appended again, with fresh uids.
  catalog_.table_changes().Append(spec);
  auto state = catalog_.FindTable(spec.name);
  table_ = state;
  // spec.fields was filled in the order of own_fields_, so the same position in both lists means
  // the same field; the indexes below match likewise.
  for (size_t i = 0; i < own_fields_.size(); ++i) {
    own_fields_[i]->Attach(state, spec.fields[i].uid);
    field_objects_.Remember(spec.fields[i].uid, own_fields_[i]);
  }
  for (size_t i = 0; i < own_indexes_.size(); ++i) {
    own_indexes_[i]->Attach(state, spec.indexes[i].uid);
    index_objects_.Remember(spec.indexes[i].uid, own_indexes_[i]);
  }
  // From here on the catalog is the source. Keeping these lists would hold every object alive for
  // as long as the table object lives.
  own_fields_.clear();
  own_indexes_.clear();
}

void TableDefObject::Attach(std::shared_ptr<TableState> table) {
  table_ = std::move(table);
  // Kept so that the error for a dropped table can still name it.
  name_ = table_->spec.name;
}

}  // namespace dbupdate::dao

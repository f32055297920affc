/*
 * Implements an index object with two states. Until Attach, the setters edit its own spec_, and
 * Definition() joins that with the field list. Afterwards spec() finds the index by uid in the
 * shared table state, so getters follow the catalog and setters refuse a change, apart from
 * Stored, which is passed to the catalog. Each setter first compares with the value in force, so
 * writing back what was read passes in both states. The property list runs through the same
 * getters and setters.
 */
#include "dao/sqlite/model_objects.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

IndexObject::IndexObject(Catalog& catalog, std::string name)
    : catalog_(catalog), fields_(FieldObject::Role::kIndex) {
  spec_.name = std::move(name);
}

namespace {

// The accessors as template arguments: each function then holds only the
// index, small enough to need no memory of its own.
template <bool (IndexObject::*Get)() const, void (IndexObject::*Set)(bool)>
void AddFlag(PropertyList& properties, IndexObject* index, const char* name) {
  properties.Add(
      name, [index] { return Value((index->*Get)() ? 1 : 0); },
      [index](const Value& v) { (index->*Set)(AsBool(v)); });
}

}  // namespace

void IndexObject::BuildProperties() {
  properties_.Add(
      "Name", [this] { return Value(Name()); }, [this](const Value& v) { SetName(AsText(v)); });
  AddFlag<&IndexObject::Primary, &IndexObject::SetPrimary>(properties_, this, "Primary");
  AddFlag<&IndexObject::Unique, &IndexObject::SetUnique>(properties_, this, "Unique");
  AddFlag<&IndexObject::Required, &IndexObject::SetRequired>(properties_, this, "Required");
  AddFlag<&IndexObject::IgnoreNulls, &IndexObject::SetIgnoreNulls>(properties_, this,
                                                                   "IgnoreNulls");
  properties_.Add(
      "Where", [this] { return Value(Where()); }, [this](const Value& v) { SetWhere(AsText(v)); });
  properties_.Add(
      "Foreign", [this] { return Value(Foreign() ? 1 : 0); },
      [this](const Value& v) {
        // Writing the value it already has passes, so code that copies the properties of one index
        // onto another only fails here on a real difference.
        if (AsBool(v) != Foreign()) ThrowInvalidOperation("Foreign is read only");
      });
  AddFlag<&IndexObject::Stored, &IndexObject::SetStored>(properties_, this, "Stored");
  properties_.Add(
      "Constraint", [this] { return Value(static_cast<int64_t>(Constraint())); },
      [this](const Value& v) { SetConstraint(static_cast<int32_t>(AsInteger(v))); });
  AddFlag<&IndexObject::ConstraintNamed, &IndexObject::SetConstraintNamed>(properties_, this,
                                                                           "ConstraintNamed");
  // The primary index of a WITHOUT ROWID table is the table itself.
  auto clustered = [this] {
    // Before Attach table_ is null and the answer is false. Once appended, Primary() goes through
    // spec() first, so a lost index throws instead of reading as not clustered.
    return Primary() && table_ && !table_->dropped && table_->spec.without_rowid;
  };
  properties_.Add(
      "Clustered", [clustered] { return Value(clustered() ? 1 : 0); },
      [clustered](const Value& v) {
        if (AsBool(v) != clustered()) ThrowInvalidOperation("Clustered is read only");
      });
}

void IndexObject::Attach(std::shared_ptr<TableState> table, int64_t uid) {
  table_ = std::move(table);
  spec_.uid = uid;
  // From here a field appended to the list goes to the catalog through this hook. It captures
  // this, which is sound because fields_ is a member and the hook goes with it.
  fields_.Freeze([this](const FieldObject& field) {
    spec();  // 3420 once the index is gone
    catalog_.index_changes().AppendField(
        *table_, spec_.uid,
        {field.Name(), (field.Attributes() & dbDescending) != 0, field.Collate(), false});
  });
}

// The search by uid is what lets the object follow a rename. The reference points into the table's
// own list once appended, so don't hold it across a change to the indexes. The error uses
// spec_.name, the name from before the append, as the current one can't be looked up any more.
const IndexSpec& IndexObject::spec() const {
  if (!table_) return spec_;
  if (!table_->dropped) {
    for (const auto& index : table_->spec.indexes) {
      if (index.uid == spec_.uid) return index;
    }
  }
  throw Error(kErrObjectInvalid, "Object invalid or no longer set: index '" + spec_.name + "'.",
              kErrorSource);
}

IndexSpec IndexObject::Definition() const {
  IndexSpec definition = spec_;
  definition.fields.clear();
  for (const auto& field : fields_.fields()) {
    // Only the dbDescending bit of the attributes is carried over, as a flag; other bits are
    // dropped.
    definition.fields.push_back({field->Name(),
                                 (field->detached_spec().attributes & dbDescending) != 0,
                                 field->detached_spec().collate, false});
  }
  return definition;
}

// An appended index shows its fields as the table holds them now.
void IndexObject::SyncFields() {
  if (!table_) return;
  const IndexSpec& current = spec();
  const auto& shown = fields_.fields();
  // The sizes are compared first so that the loop stays within both lists. Order counts: fields
  // (a, b) against (b, a) differ at i = 0 and the list is rebuilt.
  bool same = shown.size() == current.fields.size();
  for (size_t i = 0; same && i < shown.size(); ++i) {
    same = shown[i]->Name() == current.fields[i].name &&
           shown[i]->Collate() == current.fields[i].collate &&
           ((shown[i]->Attributes() & dbDescending) != 0) == current.fields[i].descending;
  }
  // Leaving an equal list alone keeps the field objects that callers already hold as the members
  // of the index.
  if (same) return;
  std::vector<std::shared_ptr<FieldObject>> fields;
  for (const auto& field : current.fields) {
    auto object = std::make_shared<FieldObject>(catalog_, FieldObject::Role::kIndex, field.name);
    object->detached_spec().attributes = field.descending ? dbDescending : 0;
    object->detached_spec().collate = field.collate;
    object->Freeze();
    fields.push_back(std::move(object));
  }
  // Field objects handed out earlier leave the list here but live on while someone holds them.
  fields_.Replace(std::move(fields));
}

FieldCollection& IndexObject::Fields() {
  SyncFields();
  return fields_;
}

// Setters call this after their comparison and before they touch spec_. Since it asks spec() for
// the current name, a lost index gives 3420 rather than this refusal.
void IndexObject::RefuseWhenAppended(const char* property) const {
  if (table_) {
    ThrowInvalidOperation(std::string("the ") + property + " of appended index '" + spec().name +
                          "' can't be changed");
  }
}

std::string IndexObject::Name() const { return spec().name; }
void IndexObject::SetName(const std::string& name) {
  if (name == Name()) return;
  RefuseWhenAppended("Name");
  spec_.name = name;
}

bool IndexObject::Primary() const { return spec().primary; }
void IndexObject::SetPrimary(bool primary) {
  if (primary == Primary()) return;
  RefuseWhenAppended("Primary");
  spec_.primary = primary;
}

bool IndexObject::Unique() const { return spec().unique; }
void IndexObject::SetUnique(bool unique) {
  if (unique == Unique()) return;
  RefuseWhenAppended("Unique");
  spec_.unique = unique;
}

bool IndexObject::Required() const { return spec().required; }
void IndexObject::SetRequired(bool required) {
  if (required == Required()) return;
  RefuseWhenAppended("Required");
  spec_.required = required;
}

bool IndexObject::IgnoreNulls() const { return spec().ignore_nulls; }
void IndexObject::SetIgnoreNulls(bool ignore) {
  if (ignore == IgnoreNulls()) return;
  RefuseWhenAppended("IgnoreNulls");
  spec_.ignore_nulls = ignore;
}

bool IndexObject::Foreign() const { return spec().foreign; }

bool IndexObject::Stored() const { return !spec().virtual_only; }

void IndexObject::SetStored(bool stored) {
  if (stored == Stored()) return;
  // The reverse of the other setters: here a change needs the appended index, since the catalog
  // carries it out by uid.
  if (!table_) ThrowInvalidOperation("a new index is held by the file");
  spec();  // 3420 once the index is gone
  catalog_.index_changes().SetStored(*table_, spec_.uid, stored);
}

int32_t IndexObject::Constraint() const {
  const IndexSpec& index = spec();
  // constraint_inline counts only together with from_constraint; alone it still reads as
  // kIndexOfItsOwn.
  if (!index.from_constraint) return kIndexOfItsOwn;
  return index.constraint_inline ? kUniqueAtColumn : kUniqueOfTable;
}

void IndexObject::SetConstraint(int32_t form) {
  if (form == Constraint()) return;
  // Tested before the refusal, so an unknown form is reported as such on an appended index too.
  if (form != kIndexOfItsOwn && form != kUniqueAtColumn && form != kUniqueOfTable) {
    ThrowInvalidOperation("Constraint is " + std::to_string(kIndexOfItsOwn) + ", " +
                          std::to_string(kUniqueAtColumn) + " or " +
                          std::to_string(kUniqueOfTable));
  }
  RefuseWhenAppended("Constraint");
  // kUniqueAtColumn sets both flags, kUniqueOfTable only the first and kIndexOfItsOwn neither, so
  // Constraint() reads back the form given.
  spec_.from_constraint = form != kIndexOfItsOwn;
  spec_.constraint_inline = form == kUniqueAtColumn;
}

bool IndexObject::ConstraintNamed() const { return spec().constraint_named; }
void IndexObject::SetConstraintNamed(bool named) {
  if (named == ConstraintNamed()) return;
  RefuseWhenAppended("ConstraintNamed");
  spec_.constraint_named = named;
}

std::string IndexObject::Where() const { return spec().where; }
void IndexObject::SetWhere(const std::string& condition) {
  if (condition == Where()) return;
  RefuseWhenAppended("Where");
  spec_.where = condition;
}

// The field is not yet part of the index; it joins when the caller appends it to Fields().
std::shared_ptr<Field> IndexObject::CreateField(const std::string& name) {
  return std::make_shared<FieldObject>(catalog_, FieldObject::Role::kIndex, name);
}

}  // namespace dbupdate::dao

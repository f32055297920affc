/*
 * Until AppendTo or Attach ties it to the catalog's shared state, a relation's definition lives in
 * the object itself. From then on the getters read that state through spec(), so they show what
 * the catalog holds and throw once the relation is dropped. Setters change only the local
 * definition, and so only before that point. The field pairs are kept apart in fields_: AppendTo
 * merges them into the definition, and afterwards Fields() rebuilds them whenever the catalog's
 * pairs differ.
 */
#include "dao/sqlite/model_objects.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

RelationObject::RelationObject(Catalog& catalog, std::string name, std::string table,
                               std::string foreign_table, int32_t attributes)
    : catalog_(catalog), fields_(FieldObject::Role::kRelation) {
  spec_.name = std::move(name);
  spec_.table = std::move(table);
  spec_.foreign_table = std::move(foreign_table);
  spec_.attributes = attributes;
}

// The lambdas go through the public getters and setters, so a property follows the same rules as a
// direct call, refusals included.
void RelationObject::BuildProperties() {
  properties_.Add(
      "Name", [this] { return Value(Name()); }, [this](const Value& v) { SetName(AsText(v)); });
  properties_.Add(
      "Table", [this] { return Value(Table()); }, [this](const Value& v) { SetTable(AsText(v)); });
  properties_.Add(
      "ForeignTable", [this] { return Value(ForeignTable()); },
      [this](const Value& v) { SetForeignTable(AsText(v)); });
  properties_.Add(
      "Attributes", [this] { return Value(static_cast<int64_t>(Attributes())); },
      [this](const Value& v) { SetAttributes(static_cast<int32_t>(AsInteger(v))); });
}

const RelationSpec& RelationObject::spec() const {
  if (!relation_) return spec_;
  if (relation_->dropped) {
    // The message takes the name from spec_, where Attach left a copy; Name() would only lead back
    // here and throw again.
    throw Error(kErrObjectInvalid,
                "Object invalid or no longer set: relation '" + spec_.name + "'.", kErrorSource);
  }
  return relation_->spec;
}

void RelationObject::RefuseWhenAppended(const char* property) const {
  if (relation_) {
    ThrowInvalidOperation(std::string("the ") + property + " of appended relation '" + spec().name +
                          "' can't be changed");
  }
}

std::string RelationObject::Name() const { return spec().name; }
void RelationObject::SetName(const std::string& name) {
  // The comparison comes before the refusal, so writing back the value just read is accepted on an
  // appended relation too. The other setters keep this order.
  if (name == Name()) return;
  RefuseWhenAppended("Name");
  spec_.name = name;
}

std::string RelationObject::Table() const { return spec().table; }
void RelationObject::SetTable(const std::string& table) {
  if (table == Table()) return;
  RefuseWhenAppended("Table");
  spec_.table = table;
}

std::string RelationObject::ForeignTable() const { return spec().foreign_table; }
void RelationObject::SetForeignTable(const std::string& table) {
  if (table == ForeignTable()) return;
  RefuseWhenAppended("ForeignTable");
  spec_.foreign_table = table;
}

int32_t RelationObject::Attributes() const { return spec().attributes; }
void RelationObject::SetAttributes(int32_t attributes) {
  if (attributes == Attributes()) return;
  RefuseWhenAppended("Attributes");
  spec_.attributes = attributes;
}

// An appended relation shows its fields as the file holds them now.
void RelationObject::SyncFields() {
  if (!relation_) return;
  const RelationSpec& current = spec();
  const auto& shown = fields_.fields();
  bool same = shown.size() == current.fields.size();
  // Pairs are compared in order, and only when the counts match, so the index stays within both
  // lists.
  for (size_t i = 0; same && i < shown.size(); ++i) {
    same = shown[i]->Name() == current.fields[i].name &&
           shown[i]->ForeignName() == current.fields[i].foreign_name;
  }
  // Unchanged pairs keep their objects, so a field a caller holds is still the one in the
  // collection.
  if (same) return;
  std::vector<std::shared_ptr<FieldObject>> fields;
  for (const auto& pair : current.fields) {
    auto object = std::make_shared<FieldObject>(catalog_, FieldObject::Role::kRelation, pair.name);
    object->SetForeignName(pair.foreign_name);
    object->Freeze();
    fields.push_back(std::move(object));
  }
  fields_.Replace(std::move(fields));
}

FieldCollection& RelationObject::Fields() {
  SyncFields();
  return fields_;
}

std::shared_ptr<Field> RelationObject::CreateField(const std::string& name) {
  return std::make_shared<FieldObject>(catalog_, FieldObject::Role::kRelation, name);
}

void RelationObject::AppendTo(Catalog& catalog) {
  if (relation_ || &catalog != &catalog_) ThrowInvalidOperation("the relation is appended already");
  RelationSpec definition = spec_;
  // fields_ is the one source of the pairs, so whatever spec_ holds is cleared first.
  definition.fields.clear();
  for (const auto& field : fields_.fields()) {
    definition.fields.push_back({field->Name(), field->ForeignName()});
  }
  catalog_.relation_changes().Append(definition);
  // Not reached when Append throws: the relation then stays detached and can be corrected and
  // appended again.
  Attach(catalog_.FindRelation(definition.name));
}

void RelationObject::Attach(std::shared_ptr<RelationState> relation) {
  relation_ = std::move(relation);
  // Read through relation_, since the argument has been moved from.
  spec_.name = relation_->spec.name;
  fields_.Freeze();
}

}  // namespace dbupdate::dao

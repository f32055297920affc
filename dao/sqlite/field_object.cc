/*
 * Implements one field object for three roles: a table's field, an index's and a relation's. Until
 * it is attached, an object owns its FieldSpec and setters write there; after Attach it holds only
 * the table's state and a uid, and looks the definition up on each read. From then on a setter
 * hands the change to the catalog or refuses it. FieldList keeps the fields of an index or
 * relation, and its Freeze closes them to changes once their owner is appended.
 */
#include <algorithm>

#include "dao/catalog/schema_sql.h"
#include "dao/convert/type_map.h"
#include "dao/sqlite/model_objects.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

// Numbers count as true when they are not zero. Texts must match one of these spellings exactly,
// so "TRUE" is a type mismatch, as is a null.
bool AsBool(const Value& value) {
  if (value.IsInt()) return value.AsInt() != 0;
  if (value.IsDouble()) return value.AsDouble() != 0;
  if (value.IsText()) {
    const std::string& text = value.AsText();
    if (text == "True" || text == "true" || text == "-1" || text == "1") return true;
    if (text == "False" || text == "false" || text == "0") return false;
  }
  throw Error(kErrTypeMismatch, "Type mismatch: a yes/no value is needed.", kErrorSource);
}

// A double is cut toward zero, so 2.9 gives 2.
int64_t AsInteger(const Value& value) {
  if (value.IsInt()) return value.AsInt();
  if (value.IsDouble()) return static_cast<int64_t>(value.AsDouble());
  if (value.IsText()) {
    try {
      size_t used = 0;
      const int64_t number = std::stoll(value.AsText(), &used);
      // The whole text must be a number: for "12x" only 2 of 3 characters are used, so it falls to
      // the mismatch. A number too large for the type throws in stoll and ends there too.
      if (used == value.AsText().size()) return number;
    } catch (const std::exception&) {
      // falls through to the type mismatch below
    }
  }
  throw Error(kErrTypeMismatch, "Type mismatch: a number is needed.", kErrorSource);
}

// Null becomes an empty text, so a text property can be cleared with Null. Doubles are refused,
// which is why SetDefaultValue converts them before it calls this.
std::string AsText(const Value& value) {
  if (value.IsText()) return value.AsText();
  if (value.IsInt()) return std::to_string(value.AsInt());
  if (value.IsNull()) return "";
  throw Error(kErrTypeMismatch, "Type mismatch: a text is needed.", kErrorSource);
}

// Callers rely on this not returning: they have no return statement after it.
void ThrowInvalidOperation(const std::string& what) {
  throw Error(kErrInvalidOperation, "Invalid operation: " + what + ".", kErrorSource);
}

FieldObject::FieldObject(Catalog& catalog, Role role, std::string name)
    : catalog_(catalog), role_(role), own_(std::make_unique<FieldSpec>()) {
  own_->name = std::move(name);
}

// The role decides which properties exist, and the order of the calls is the order in which they
// are added. Getters and setters go through the typed methods, so a change by property name meets
// the same checks. The lambdas hold this, so they must not outlive the object.
void FieldObject::BuildProperties() {
  properties_.Add(
      "Name", [this] { return Value(Name()); }, [this](const Value& v) { SetName(AsText(v)); });
  // Index and table fields both add Collate last; a relation field has none.
  const auto collate = [this] {
    properties_.Add(
        "Collate", [this] { return Value(Collate()); },
        [this](const Value& v) { SetCollate(AsText(v)); });
  };
  if (role_ == Role::kIndex) {
    properties_.Add(
        "Attributes", [this] { return Value(static_cast<int64_t>(Attributes())); },
        [this](const Value& v) { SetAttributes(static_cast<int32_t>(AsInteger(v))); });
    collate();
    return;
  }
  if (role_ == Role::kRelation) {
    properties_.Add(
        "ForeignName", [this] { return Value(ForeignName()); },
        [this](const Value& v) { SetForeignName(AsText(v)); });
    return;
  }
  properties_.Add(
      "Type", [this] { return Value(static_cast<int64_t>(Type())); },
      [this](const Value& v) { SetType(static_cast<int16_t>(AsInteger(v))); });
  properties_.Add(
      "Size", [this] { return Value(static_cast<int64_t>(Size())); },
      [this](const Value& v) { SetSize(static_cast<int32_t>(AsInteger(v))); });
  properties_.Add(
      "Attributes", [this] { return Value(static_cast<int64_t>(Attributes())); },
      [this](const Value& v) { SetAttributes(static_cast<int32_t>(AsInteger(v))); });
  properties_.Add(
      "DefaultValue", [this] { return DefaultValue(); },
      [this](const Value& v) { SetDefaultValue(v); });
  properties_.Add(
      "OrdinalPosition", [this] { return Value(static_cast<int64_t>(OrdinalPosition())); },
      [this](const Value& v) { SetOrdinalPosition(static_cast<int16_t>(AsInteger(v))); });
  // Yes/no properties read as 1 or 0, while AsBool accepts further forms when they are set.
  properties_.Add(
      "Required", [this] { return Value(Required() ? 1 : 0); },
      [this](const Value& v) { SetRequired(AsBool(v)); });
  properties_.Add(
      "AllowZeroLength", [this] { return Value(AllowZeroLength() ? 1 : 0); },
      [this](const Value& v) { SetAllowZeroLength(AsBool(v)); });
  properties_.Add(
      "ValidationRule", [this] { return Value(ValidationRule()); },
      [this](const Value& v) { SetValidationRule(AsText(v)); });
  properties_.Add(
      "ValidationText", [this] { return Value(ValidationText()); },
      [this](const Value& v) { SetValidationText(AsText(v)); });
  collate();
}

// From here on the catalog holds the definition: the object keeps only
// what finds it there, which matters in a schema of many fields.
void FieldObject::Attach(std::shared_ptr<TableState> table, int64_t uid) {
  table_ = std::move(table);
  uid_ = uid;
  // The name must be taken out before own_ is released. It is kept so that spec() can still name
  // the field in its error once the definition is gone.
  name_ = std::move(own_->name);
  own_.reset();
}

// The uid stays the same through renames and moves, so it finds the field where a name or position
// would not. The reference points into the table's list, so it must not be used after a change to
// that list.
const FieldSpec& FieldObject::spec() const {
  if (!table_) return *own_;
  // Fields of a dropped table count as gone even while its spec still lists them.
  if (!table_->dropped) {
    for (const auto& field : table_->spec.fields) {
      if (field.uid == uid_) return field;
    }
  }
  throw Error(kErrObjectInvalid, "Object invalid or no longer set: field '" + name_ + "'.",
              kErrorSource);
}

// For objects not yet attached. Setters must deal with table_ first: on an attached field this
// would make a blank spec that spec() does not read.
FieldSpec& FieldObject::own() {
  if (!own_) own_ = std::make_unique<FieldSpec>();
  return *own_;
}

// Setters call this after their test for an unchanged value, so setting what is already there is
// accepted even on an appended field.
void FieldObject::RefuseWhenAppended(const char* property) const {
  if (appended()) {
    ThrowInvalidOperation(std::string("the ") + property + " of appended field '" + spec().name +
                          "' can't be changed");
  }
  if (role_ != Role::kTable) {
    ThrowInvalidOperation(std::string("an index or relation field has no ") + property);
  }
}

// Works on a copy, so the catalog's definition is untouched until Change receives the edited one.
// The uid in the copy tells which field is meant.
template <typename Edit>
void FieldObject::ChangeAppended(Edit edit) {
  FieldSpec changed = spec();
  edit(changed);
  catalog_.field_changes().Change(*table_, changed);
}

std::string FieldObject::Name() const { return spec().name; }

void FieldObject::SetName(const std::string& name) {
  if (name == Name()) return;
  if (table_) {
    catalog_.field_changes().Rename(*table_, uid_, name);
    // Updated only after the catalog has taken the rename, so a rename that throws leaves the old
    // name.
    name_ = name;
    return;
  }
  if (frozen_)
    ThrowInvalidOperation("the fields of an appended index or relation can't be renamed");
  own().name = name;
}

int16_t FieldObject::Type() const { return spec().type; }

void FieldObject::SetType(int16_t type) {
  if (type == Type()) return;
  RefuseWhenAppended("Type");
  // Called only for its exception: a type number it does not know is refused before anything is
  // changed. The result is not used.
  dao::DeclaredType(type, own().size, false);
  own().type = type;
  own().declared_type.reset();
  // FixedSize gives 0 for a type without a size of its own, and then the size set earlier stays.
  if (const int32_t fixed = FixedSize(type)) own().size = fixed;
}

int32_t FieldObject::Size() const {
  const FieldSpec& field = spec();
  const int32_t fixed = FixedSize(field.type);
  return fixed ? fixed : field.size;
}

void FieldObject::SetSize(int32_t size) {
  if (size == Size()) return;
  RefuseWhenAppended("Size");
  // For dbText 255 is accepted and 256 refused. Other types have no upper limit here.
  if (size < 0 || (own().type == dbText && size > 255)) {
    throw Error(kErrInvalidArgument, "Invalid argument: size " + std::to_string(size) + ".",
                kErrorSource);
  }
  own().size = size;
  // A declared type set earlier would hide the new size, so it is dropped and derived again.
  own().declared_type.reset();
}

std::string FieldObject::DeclaredType() const {
  const FieldSpec& field = spec();
  // A type set explicitly is returned as written. Otherwise it is built from the type, the size
  // and the auto-increment flag, so dbText with size 50 gives VARCHAR(50).
  if (field.declared_type) return *field.declared_type;
  return dao::DeclaredType(field.type, field.size, (field.attributes & dbAutoIncrField) != 0);
}

void FieldObject::SetDeclaredType(const std::string& declared) {
  // Compares with the stored declaration, not the derived one, so setting the very text that would
  // be derived still records it.
  if (spec().declared_type == declared) return;
  RefuseWhenAppended("DeclaredType");
  ValidateTypeName(declared, own().name);
  // Type and Size are taken from the declaration so that the three agree. Setting a different
  // type, size or attributes later drops the declaration again.
  const FieldTypeInfo info = TypeFromDeclared(TypeWords(declared));
  own().type = info.type;
  own().size = info.size;
  own().declared_type = declared;
}

int32_t FieldObject::Attributes() const { return spec().attributes; }

void FieldObject::SetAttributes(int32_t attributes) {
  if (attributes == Attributes()) return;
  if (role_ == Role::kIndex) {
    if (frozen_) ThrowInvalidOperation("the fields of an appended index can't be changed");
    // Only the descending flag means something for an index field; the other bits are dropped
    // without an error.
    own().attributes = attributes & dbDescending;
    return;
  }
  RefuseWhenAppended("Attributes");
  own().attributes = attributes;
  // The auto-increment flag takes part in the derived type, so an earlier declaration can't be
  // kept.
  own().declared_type.reset();
}

Value FieldObject::DefaultValue() const {
  const FieldSpec& field = spec();
  if (!field.default_text) return Value();
  return Value(*field.default_text);
}

void FieldObject::SetDefaultValue(const Value& value) {
  if (role_ != Role::kTable)
    ThrowInvalidOperation("an index or relation field has no DefaultValue");
  std::optional<std::string> text;
  if (value.IsDouble()) {
    // Written with six decimals: 0.5 becomes "0.500000".
    text = std::to_string(value.AsDouble());
  } else if (!value.IsNull()) {
    text = AsText(value);
    // An empty text removes the default, just as Null does.
    if (text->empty()) text.reset();
  }
  if (text == spec().default_text) return;
  if (table_) {
    ChangeAppended([&](FieldSpec& f) { f.default_text = text; });
    return;
  }
  own().default_text = text;
}

int16_t FieldObject::OrdinalPosition() const {
  if (table_) {
    const auto& fields = table_->spec.fields;
    // spec() throws when the field is gone, so for an attached field the loop finds the uid and
    // own_, which is null by then, is not reached.
    const int64_t uid = spec().uid;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].uid == uid) return static_cast<int16_t>(i);
    }
  }
  return own_->ordinal.value_or(0);
}

void FieldObject::SetOrdinalPosition(int16_t position) {
  if (role_ != Role::kTable)
    ThrowInvalidOperation("an index or relation field has no OrdinalPosition");
  if (table_) {
    // There is no test for an unchanged position here, so each call on an attached field goes to
    // the catalog.
    catalog_.field_changes().Move(*table_, spec().uid, position);
    return;
  }
  own().ordinal = position;
}

bool FieldObject::Required() const { return spec().required; }

void FieldObject::SetRequired(bool required) {
  if (required == Required()) return;
  // Comes after the test for an unchanged value: an index field that already reads false may be
  // set to false, but not to true.
  if (role_ != Role::kTable) ThrowInvalidOperation("an index or relation field has no Required");
  if (table_) {
    ChangeAppended([&](FieldSpec& f) { f.required = required; });
    return;
  }
  own().required = required;
}

bool FieldObject::AllowZeroLength() const {
  const FieldSpec& field = spec();
  // A field that is not text reads false whatever its spec holds.
  return IsTextType(field.type) && field.allow_zero_length;
}

void FieldObject::SetAllowZeroLength(bool allow) {
  if (role_ != Role::kTable)
    ThrowInvalidOperation("an index or relation field has no AllowZeroLength");
  if (table_) {
    // This lets false through for an appended number field, which reads false already, while true
    // is refused below.
    if (allow == AllowZeroLength()) return;
    if (!IsTextType(spec().type))
      ThrowInvalidOperation("only text fields allow zero-length strings");
    ChangeAppended([&](FieldSpec& f) { f.allow_zero_length = allow; });
    return;
  }
  // Stored without a look at the type, which can still change until the field is appended.
  own().allow_zero_length = allow;
}

std::string FieldObject::ValidationRule() const { return spec().validation_rule; }

void FieldObject::SetValidationRule(const std::string& rule) {
  if (rule == ValidationRule()) return;
  if (role_ != Role::kTable)
    ThrowInvalidOperation("an index or relation field has no ValidationRule");
  if (table_) {
    ChangeAppended([&](FieldSpec& f) { f.validation_rule = rule; });
    return;
  }
  own().validation_rule = rule;
}

std::string FieldObject::ValidationText() const { return spec().validation_text; }

void FieldObject::SetValidationText(const std::string& text) {
  if (text == ValidationText()) return;
  if (role_ != Role::kTable)
    ThrowInvalidOperation("an index or relation field has no ValidationText");
  if (table_) {
    ChangeAppended([&](FieldSpec& f) { f.validation_text = text; });
    return;
  }
  own().validation_text = text;
}

// Kept in the object and not in the spec, since only relation fields have it.
std::string FieldObject::ForeignName() const { return foreign_name_; }

void FieldObject::SetForeignName(const std::string& name) {
  if (name == foreign_name_) return;
  if (role_ != Role::kRelation) ThrowInvalidOperation("only a relation field has a ForeignName");
  if (frozen_) ThrowInvalidOperation("the fields of an appended relation can't be changed");
  foreign_name_ = name;
}

bool FieldObject::KeyWithoutNotNull() const { return spec().key_without_not_null; }

void FieldObject::SetKeyWithoutNotNull(bool without) {
  if (without == KeyWithoutNotNull()) return;
  RefuseWhenAppended("KeyWithoutNotNull");
  own().key_without_not_null = without;
}

std::string FieldObject::Collate() const { return spec().collate; }

void FieldObject::SetCollate(const std::string& collation) {
  if (collation == Collate()) return;
  if (role_ == Role::kRelation) ThrowInvalidOperation("a relation field has no Collate");
  // Checked before the catalog path, so the fields of an appended index are refused here while a
  // table's field goes on to ChangeAppended.
  if (frozen_) ThrowInvalidOperation("the fields of an appended index can't be changed");
  if (table_) {
    ChangeAppended([&](FieldSpec& f) { f.collate = collation; });
    return;
  }
  own().collate = collation;
}

// ---- fields of an index or relation ----

void FieldList::AppendMember(const std::shared_ptr<Field>& member) {
  // A frozen list still takes new fields if Freeze was given a hook; without one it is closed.
  if (frozen_ && !on_append_) {
    ThrowInvalidOperation("the fields of an appended relation can't be changed");
  }
  auto field = std::dynamic_pointer_cast<FieldObject>(member);
  // Refuses a field of another implementation, one made for another role, one attached to a table,
  // and the same object twice.
  if (!field || field->role() != role_ || field->appended() ||
      std::find(fields_.begin(), fields_.end(), field) != fields_.end()) {
    ThrowInvalidOperation("the field was not made for this collection or is appended already");
  }
  for (const auto& other : fields_) {
    if (other->Name() == field->Name()) {
      throw Error(kErrFieldDefinedTwice,
                  "Can't define field '" + field->Name() + "' more than once.", kErrorSource);
    }
  }
  if (frozen_) {
    // The hook runs before the field joins the list, so if it throws, the list is unchanged and
    // the field not frozen.
    on_append_(*field);
    field->Freeze();
  }
  fields_.push_back(std::move(field));
}

void FieldList::DeleteMember(std::string_view name) {
  // The hook opens a frozen list to additions only; deletions are refused with or without it.
  if (frozen_)
    ThrowInvalidOperation("the fields of an appended index or relation can't be changed");
  for (auto it = fields_.begin(); it != fields_.end(); ++it) {
    if ((*it)->Name() == name) {
      fields_.erase(it);
      return;
    }
  }
  ThrowNotFound(name);
}

void FieldList::Freeze(AppendHook on_append) {
  frozen_ = true;
  on_append_ = std::move(on_append);
  // Each field is frozen as well, so a pointer a caller still holds can't change the definition
  // past the list.
  for (const auto& field : fields_) field->Freeze();
}

}  // namespace dbupdate::dao

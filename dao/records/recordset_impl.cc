/*
 * Presents a table as a recordset with one current record, found by rowid rather than by an open
 * cursor. Each move or search runs a query of at most one row, and Load copies that row into the
 * columns. Edit opens a buffer of changed values in those columns, Update writes them and reads
 * the row back, and Delete leaves a gap from which MoveNext goes on. The columns share the
 * recordset's editing and current-record state, so they must not outlive it.
 */
#include "dao/records/recordset_impl.h"

#include <algorithm>

#include "dao/model/objects.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

namespace {

constexpr const char* kRowid = "_rowid_";
// SQLite puts this text before the name or expression of the check that failed.
constexpr std::string_view kCheckFailed = "CHECK constraint failed: ";

[[noreturn]] void ThrowNoCurrentRecord() {
  throw Error(kErrNoCurrentRecord, "No current record.", kErrorSource);
}

[[noreturn]] void ThrowNotFound(std::string_view name) {
  throw Error(kErrItemNotFound, "Item '" + std::string(name) + "' not found in this collection.",
              kErrorSource);
}

// The stored type of each value decides, not the column's declared type, since SQLite lets them
// differ. A null falls to the default and gives an empty Value.
Value ColumnValue(const Statement& row, int column) {
  switch (row.ColumnType(column)) {
    case SQLITE_INTEGER:
      return Value(row.Int(column));
    case SQLITE_FLOAT:
      return Value(row.Double(column));
    case SQLITE_TEXT:
      return Value(row.Text(column));
    case SQLITE_BLOB:
      return Value(row.Blob(column));
    default:
      return Value();
  }
}

std::string RequiredText(std::string_view field) {
  return "The field '" + std::string(field) +
         "' can't contain a Null value because the Required property for this field is set to "
         "True. Enter a value in this field.";
}

}  // namespace

// One column of the current row, with its field's definition and the value
// an Edit has given it.
class TableRecordset::Column : public RecordField {
 public:
  Column(TableRecordset& owner, RecordFieldInfo info) : owner_(owner), info_(std::move(info)) {}

  std::string Name() const override { return info_.name; }
  int16_t Type() const override { return info_.shape.type; }
  int32_t Size() const override { return info_.shape.size; }
  int32_t Attributes() const override { return info_.attributes; }
  bool AllowZeroLength() const override { return info_.shape.allow_zero_length; }

  Value GetValue() const override {
    owner_.CheckOpen();
    // During an edit a field reads back what was just assigned to it; fields not assigned still
    // show the stored value.
    if (owner_.editing_ && edited_) return *edited_;
    owner_.CheckCurrent();
    return stored_;
  }

  void SetValue(const Value& value) override {
    owner_.CheckOpen();
    if (!owner_.editing_)
      throw Error(kErrUpdateWithoutEdit, "Update or CancelUpdate without AddNew or Edit.",
                  kErrorSource);
    if (info_.attributes & dbAutoIncrField)
      throw Error(kErrFieldNotUpdatable, "Field '" + info_.name + "' cannot be updated.",
                  kErrorSource);
    FieldShape shape = info_.shape;
    shape.required = false;  // a null into a required field fails at Update, as the engine does
    // The value is converted at once, so an unsuitable one fails at the assignment. The table is
    // untouched until Update.
    edited_ = ConvertForWrite(value, shape, info_.name);
  }

  const RecordFieldInfo& info() const { return info_; }
  const std::optional<Value>& edited() const { return edited_; }
  // What the field would hold after an Update, which is what the check for required fields needs.
  Value Current() const { return edited_ ? *edited_ : stored_; }
  void Store(Value value) { stored_ = std::move(value); }
  void ClearEdit() { edited_.reset(); }

 private:
  TableRecordset& owner_;
  RecordFieldInfo info_;
  Value stored_;
  std::optional<Value> edited_;
};

TableRecordset::TableRecordset(Connection& connection, std::string table,
                               std::vector<RecordFieldInfo> fields)
    : connection_(connection), table_(std::move(table)), quoted_table_(QuoteIdentifier(table_)) {
  for (auto& info : fields) columns_.push_back(std::make_unique<Column>(*this, std::move(info)));
  // The columns must exist before this, as SelectList reads them. Asking for the lowest rowid
  // above the given one passes over gaps: with rows 1, 2 and 5, the step from 2 loads 5.
  next_.emplace(connection_.Prepare("SELECT " + SelectList() + " FROM " + quoted_table_ +
                                    " WHERE " + kRowid + " > ?1 ORDER BY " + kRowid + " LIMIT 1"));
  MoveFirst();
}

TableRecordset::~TableRecordset() = default;

std::string TableRecordset::SelectList() const {
  // The rowid comes first, so the field at index i is result column i + 1; Load relies on that.
  std::string list = kRowid;
  for (const auto& column : columns_) list += ", " + QuoteIdentifier(column->info().name);
  return list;
}

void TableRecordset::CheckOpen() const {
  if (!open_) throw Error(kErrObjectInvalid, "Object invalid or no longer set.", kErrorSource);
}

void TableRecordset::CheckCurrent() const {
  if (!rowid_) ThrowNoCurrentRecord();
}

// Loads the query's first row as the current record and drops any edit. When there is no row, the
// record and its edit stay as they were, and the caller decides what that means. The reset lets
// next_ be bound again for the next move.
bool TableRecordset::Load(Statement& query) {
  const bool found = query.Step();
  if (found) {
    rowid_ = query.Int(0);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      columns_[i]->Store(ColumnValue(query, static_cast<int>(i) + 1));
      columns_[i]->ClearEdit();
    }
    editing_ = false;
  }
  query.Reset();
  return found;
}

int64_t TableRecordset::RecordCount() const {
  CheckOpen();
  // This is the highest position reached so far, not the table's size, until MoveLast has counted
  // the rows.
  return count_;
}

bool TableRecordset::Eof() const {
  CheckOpen();
  return eof_;
}

bool TableRecordset::NoMatch() const {
  CheckOpen();
  return no_match_;
}

void TableRecordset::MoveFirst() {
  CheckOpen();
  auto first = connection_.Prepare("SELECT " + SelectList() + " FROM " + quoted_table_ +
                                   " ORDER BY " + kRowid + " LIMIT 1");
  eof_ = !Load(first);
  // Load leaves the old rowid in place when it finds nothing, so an empty table needs it cleared
  // here.
  if (eof_) rowid_.reset();
  position_ = eof_ ? 0 : 1;
  count_ = std::max(count_, position_);
}

void TableRecordset::MoveLast() {
  CheckOpen();
  auto last = connection_.Prepare("SELECT " + SelectList() + " FROM " + quoted_table_ +
                                  " ORDER BY " + kRowid + " DESC LIMIT 1");
  // An empty table throws here, before the position and count are changed.
  if (!Load(last)) ThrowNoCurrentRecord();
  auto count = connection_.Prepare("SELECT count(*) FROM " + quoted_table_);
  count.Step();
  eof_ = false;
  position_ = count_ = count.Int(0);
}

void TableRecordset::MoveNext() {
  CheckOpen();
  if (eof_) ThrowNoCurrentRecord();
  // After a Delete there is no current rowid, so the move starts from the deleted one. With rows
  // 1, 2 and 3, deleting 2 lowers the position from 2 to 1, and this step loads 3 and raises it to
  // 2 again.
  next_->BindInt(1, rowid_ ? *rowid_ : last_rowid_);
  if (Load(*next_)) {
    ++position_;
    count_ = std::max(count_, position_);
  } else {
    eof_ = true;
    rowid_.reset();
  }
}

// Finds the row with the lowest rowid that meets all conditions; with no conditions that is the
// table's first row. IS is used instead of = so that a null condition matches a null field.
void TableRecordset::FindFirst(const std::vector<Match>& conditions) {
  CheckOpen();
  std::string where;
  std::vector<Value> values;
  for (const Match& match : conditions) {
    where += (where.empty() ? " WHERE " : " AND ") + QuoteIdentifier(match.field) + " IS ?" +
             std::to_string(values.size() + 1);
    // The value as the field would store it, so that dates, numbers given
    // as texts and fractions compare by value; as given when it cannot be.
    Value value = match.value;
    for (const auto& column : columns_) {
      if (!SameName(column->info().name, match.field)) continue;
      Conversion converted = ConvertToType(ValueRef::Of(match.value), column->info().shape);
      if (converted.error == 0) value = std::move(converted.value);
    }
    values.push_back(std::move(value));
  }
  auto find = connection_.Prepare("SELECT " + SelectList() + " FROM " + quoted_table_ + where +
                                  " ORDER BY " + kRowid + " LIMIT 1");
  for (std::size_t i = 0; i < values.size(); ++i)
    BindValue(find, static_cast<int>(i) + 1, values[i]);
  // A search without a match leaves the current record, and an edit in progress, as they were.
  no_match_ = !Load(find);
  if (!no_match_) {
    eof_ = false;
    // After a match the position is at least 1, so the count cannot be 0 while a record is
    // current.
    position_ = std::max<int64_t>(position_, 1);
    count_ = std::max(count_, position_);
  }
}

RecordField& TableRecordset::Fields(std::string_view name) {
  CheckOpen();
  for (auto& column : columns_)
    if (SameName(column->info().name, name)) return *column;
  ThrowNotFound(name);
}

int32_t TableRecordset::FieldCount() const {
  CheckOpen();
  return static_cast<int32_t>(columns_.size());
}

RecordField& TableRecordset::Fields(int32_t index) {
  CheckOpen();
  if (index < 0 || index >= FieldCount()) ThrowNotFound(std::to_string(index));
  return *columns_[index];
}

void TableRecordset::Edit() {
  CheckOpen();
  CheckCurrent();
  // Calling Edit again during an edit discards the values assigned so far.
  for (auto& column : columns_) column->ClearEdit();
  editing_ = true;
}

void TableRecordset::Update() {
  CheckOpen();
  if (!editing_)
    throw Error(kErrUpdateWithoutEdit, "Update or CancelUpdate without AddNew or Edit.",
                kErrorSource);
  std::string assignments;
  std::vector<Value> values;
  for (const auto& column : columns_) {
    // Every required field is checked, not just the edited ones, so a null already stored in one
    // stops an Update that changes only other fields. Nothing has been written at this point, and
    // the edit stays open.
    if (column->info().shape.required && column->Current().IsNull())
      throw Error(kRequiredIsNull, RequiredText(column->info().name), kErrorSource);
    if (!column->edited()) continue;
    // The number is taken before the value is added, so parameters follow the order of values. Two
    // edited fields use ?1 and ?2, and the rowid in the WHERE clause then takes ?3.
    assignments += (assignments.empty() ? "" : ", ") + QuoteIdentifier(column->info().name) +
                   " = ?" + std::to_string(values.size() + 1);
    values.push_back(*column->edited());
  }
  // An edit that assigned nothing ends without a write.
  if (values.empty()) {
    editing_ = false;
    return;
  }
  auto update =
      connection_.Prepare("UPDATE " + quoted_table_ + " SET " + assignments + " WHERE " + kRowid +
                          " = ?" + std::to_string(values.size() + 1) + " RETURNING " + kRowid);
  for (std::size_t i = 0; i < values.size(); ++i)
    BindValue(update, static_cast<int>(i) + 1, values[i]);
  update.BindInt(static_cast<int>(values.size()) + 1, *rowid_);
  try {
    if (update.Step()) rowid_ = update.Int(0);  // an edited key column moves the rowid
    // Stepping until no row is left lets the statement finish.
    while (update.Step()) {
    }
  } catch (const Error& error) {
    // This always throws, so editing_ stays set and the assigned values remain for another Update.
    ThrowWriteError(error);
  }
  // Read the row back as stored, so that Value shows what SQLite kept.
  auto reread = connection_.Prepare("SELECT " + SelectList() + " FROM " + quoted_table_ +
                                    " WHERE " + kRowid + " = ?1");
  reread.BindInt(1, *rowid_);
  Load(reread);
  editing_ = false;
}

// Turns an error of the write into one with the recordset's own wording, keeping its number.
// Numbers without a case here are thrown on with their text unchanged.
void TableRecordset::ThrowWriteError(const Error& error) const {
  const std::string& text = error.description();
  switch (error.number()) {
    case kErrValidationRuleBroken: {
      // A named check is a validation rule whose name is its validation text.
      const std::size_t at = text.find(kCheckFailed);
      // From "CHECK constraint failed: Rate > 0" this takes "Rate > 0". A text without the prefix
      // gives an empty rule.
      const std::string rule = at == std::string::npos ? "" : text.substr(at + kCheckFailed.size());
      for (const auto& column : columns_)
        if (!column->info().validation_text.empty() && column->info().validation_text == rule)
          throw Error(kErrValidationRuleBroken, rule, kErrorSource);
      throw Error(kErrValidationRuleBroken,
                  "One or more values are prohibited by the validation rule '" + rule +
                      "' set for '" + table_ +
                      "'. Enter a value that the expression for this field can accept.",
                  kErrorSource);
    }
    case kErrDuplicateValue:
      throw Error(kErrDuplicateValue,
                  "The changes you requested to the table were not successful because they would "
                  "create duplicate values in the index, primary key, or relationship. Change the "
                  "data in the field or fields that contain duplicate data, remove the index, or "
                  "redefine the index to permit duplicate entries and try again.",
                  kErrorSource);
    case kRequiredIsNull: {
      // SQLite names the column as table.column, so a text ending in Orders.Who gives Who. Without
      // a dot the whole text is used.
      const std::size_t dot = text.rfind('.');
      throw Error(kRequiredIsNull,
                  RequiredText(dot == std::string::npos ? text : text.substr(dot + 1)),
                  kErrorSource);
    }
    default:
      throw error;
  }
}

void TableRecordset::Delete() {
  CheckOpen();
  CheckCurrent();
  auto remove = connection_.Prepare("DELETE FROM " + quoted_table_ + " WHERE " + kRowid + " = ?1");
  remove.BindInt(1, *rowid_);
  try {
    remove.Step();
  } catch (const Error& error) {
    // Only the broken relationship gets a new message; other errors pass unchanged. Either way the
    // record stays current, as the state below changes only after success.
    if (error.number() != kErrRecordsBreakRule) throw;
    throw Error(kErrRelatedRecordsExist,
                "The record cannot be deleted or changed because table '" + table_ +
                    "' includes related records.",
                kErrorSource);
  }
  editing_ = false;
  // The rowid is saved before it is cleared, because MoveNext needs it to find the following row.
  // Until a move or a successful search, reading a field throws for want of a current record.
  last_rowid_ = *rowid_;
  rowid_.reset();
  --position_;
  --count_;
}

void TableRecordset::Close() {
  CheckOpen();
  // The prepared statement is released here, while the connection stays open for its owner. Later
  // calls, a second Close among them, fail in CheckOpen.
  next_.reset();
  open_ = false;
}

}  // namespace dbupdate::dao

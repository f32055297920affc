// A recordset over one table: the rows of some or all of its columns, moved
// through one by one, edited and deleted by rowid. Writes convert values by
// the field's type as the desktop engine would, or throw the engine's Error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dao/model/value.h"

namespace dbupdate::dao {

// One column of the current row of a recordset, with its field's definition.
class RecordField {
 public:
  virtual ~RecordField() = default;
  virtual std::string Name() const = 0;
  virtual int16_t Type() const = 0;
  virtual int32_t Size() const = 0;
  virtual int32_t Attributes() const = 0;
  virtual bool AllowZeroLength() const = 0;
  virtual Value GetValue() const = 0;
  // Only between Edit and Update; 3421 when the value cannot become the
  // field's type, 3163 when a text is longer than Size.
  virtual void SetValue(const Value& value) = 0;
};

// One (field, value) condition of a lookup; a null value matches a null.
struct Match {
  std::string field;
  Value value;
};

class Recordset {
 public:
  virtual ~Recordset() = default;
  // The rows visited so far; the full count after MoveLast.
  virtual int64_t RecordCount() const = 0;
  virtual bool Eof() const = 0;
  virtual bool NoMatch() const = 0;
  virtual void MoveFirst() = 0;
  virtual void MoveLast() = 0;
  virtual void MoveNext() = 0;
  // Moves to the first row whose fields equal every value given, compared
  // by value; sets NoMatch when there is none.
  virtual void FindFirst(const std::vector<Match>& conditions) = 0;
  virtual RecordField& Fields(std::string_view name) = 0;
  virtual int32_t FieldCount() const = 0;
  virtual RecordField& Fields(int32_t index) = 0;
  virtual void Edit() = 0;
  // Writes the edited row: 3314 null in a required field, 3317 a broken
  // validation rule (with its validation text), 3022 a duplicate key.
  virtual void Update() = 0;
  virtual void Delete() = 0;
  virtual void Close() = 0;
};

}  // namespace dbupdate::dao

// A value as the database-object layer passes it: null, a whole number, a
// fractional number, a text or a byte string.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace dbupdate::dao {

class Value {
 public:
  using Blob = std::vector<uint8_t>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(int64_t v) : data_(v) {}
  Value(int v) : data_(static_cast<int64_t>(v)) {}
  Value(double v) : data_(v) {}
  Value(std::string v) : data_(std::move(v)) {}
  Value(const char* v) : data_(std::string(v)) {}
  Value(Blob v) : data_(std::move(v)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(data_); }
  bool IsInt() const { return std::holds_alternative<int64_t>(data_); }
  bool IsDouble() const { return std::holds_alternative<double>(data_); }
  bool IsText() const { return std::holds_alternative<std::string>(data_); }
  bool IsBlob() const { return std::holds_alternative<Blob>(data_); }

  int64_t AsInt() const { return std::get<int64_t>(data_); }
  double AsDouble() const { return std::get<double>(data_); }
  const std::string& AsText() const { return std::get<std::string>(data_); }
  const Blob& AsBlob() const { return std::get<Blob>(data_); }

  bool operator==(const Value& other) const = default;
  // Any strict order, for sets of values.
  bool operator<(const Value& other) const { return data_ < other.data_; }

 private:
  std::variant<std::monostate, int64_t, double, std::string, Blob> data_;
};

}  // namespace dbupdate::dao

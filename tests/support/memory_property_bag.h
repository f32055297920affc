// A property bag in memory for tests: holds values as given and records
// every read and write in order ("read:KEY", "write:KEY").
#pragma once

#include <map>
#include <string>
#include <vector>

#include "dbupdate/property_bag.h"

namespace dbupdate::testing {

class MemoryPropertyBag : public PropertyBag {
 public:
  void Set(const std::string& key, Variant value) { values_[key] = std::move(value); }
  bool Has(const std::string& key) const { return values_.contains(key); }
  const Variant& Get(const std::string& key) const { return values_.at(key); }
  // The default handed with the last write of key.
  const Variant& DefaultOf(const std::string& key) const { return defaults_.at(key); }
  const std::vector<std::string>& log() const { return log_; }

  std::optional<Variant> Read(std::string_view key) override {
    log_.push_back("read:" + std::string(key));
    const auto it = values_.find(std::string(key));
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  void Write(std::string_view key, const Variant& value, const Variant& default_value) override {
    log_.push_back("write:" + std::string(key));
    values_[std::string(key)] = value;
    defaults_[std::string(key)] = default_value;
  }

 private:
  std::map<std::string, Variant> values_;
  std::map<std::string, Variant> defaults_;
  std::vector<std::string> log_;
};

}  // namespace dbupdate::testing

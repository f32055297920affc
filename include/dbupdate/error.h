// The one error value of dbupdate: a number, a description and a source,
// as a run reports them to its caller. Thrown by every layer.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace dbupdate {

class Error : public std::runtime_error {
 public:
  Error(int32_t number, std::string description, std::string source = {}, int32_t help_context = 0,
        std::string help_file = {})
      : std::runtime_error(description),
        number_(number),
        description_(std::move(description)),
        source_(std::move(source)),
        help_context_(help_context),
        help_file_(std::move(help_file)) {}

  int32_t number() const { return number_; }
  const std::string& description() const { return description_; }
  const std::string& source() const { return source_; }
  int32_t help_context() const { return help_context_; }
  const std::string& help_file() const { return help_file_; }

 private:
  int32_t number_;
  std::string description_;
  std::string source_;
  int32_t help_context_;
  std::string help_file_;
};

}  // namespace dbupdate

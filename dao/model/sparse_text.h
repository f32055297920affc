// A text that most members of a schema leave empty (a field's CHECK, its
// constraint name, its collation), kept behind one pointer: an empty one
// costs a pointer, not a whole string, which adds up over the hundreds of
// thousands of fields of a large schema read twice. Reads as a std::string;
// copies are deep.
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace dbupdate::dao {

class SparseText {
 public:
  SparseText() = default;
  SparseText(std::string text) { *this = std::move(text); }        // NOLINT: reads as a string
  SparseText(const char* text) : SparseText(std::string(text)) {}  // NOLINT
  SparseText(const SparseText& other) { *this = other.str(); }
  SparseText(SparseText&&) noexcept = default;
  SparseText& operator=(const SparseText& other) {
    if (this != &other) *this = other.str();
    return *this;
  }
  SparseText& operator=(SparseText&&) noexcept = default;
  SparseText& operator=(std::string text) {
    if (text.empty()) {
      text_.reset();
    } else if (text_) {
      *text_ = std::move(text);
    } else {
      text_ = std::make_unique<std::string>(std::move(text));
    }
    return *this;
  }

  SparseText& operator=(const char* text) { return *this = std::string(text); }

  const std::string& str() const { return text_ ? *text_ : Empty(); }
  operator const std::string&() const { return str(); }  // NOLINT: reads as a string
  operator std::string_view() const { return str(); }    // NOLINT
  bool empty() const { return !text_; }
  std::size_t size() const { return str().size(); }
  const char* c_str() const { return str().c_str(); }
  void clear() { text_.reset(); }

  friend bool operator==(const SparseText& a, const SparseText& b) { return a.str() == b.str(); }
  template <typename Text>
  requires std::convertible_to<const Text&, std::string_view>
  friend bool operator==(const SparseText& a, const Text& b) {
    return std::string_view(a.str()) == std::string_view(b);
  }
  friend std::string operator+(std::string a, const SparseText& b) { return a += b.str(); }
  friend std::string operator+(const SparseText& a, std::string_view b) {
    std::string out = a.str();
    out += b;
    return out;
  }

 private:
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  std::unique_ptr<std::string> text_;  // none when empty
};

}  // namespace dbupdate::dao

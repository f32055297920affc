// Where a control's settings are kept between sessions: the container's
// property bag, reduced to reading and writing one value by key.
#pragma once

#include <optional>
#include <string_view>

#include "dbupdate/variant.h"

namespace dbupdate {

class PropertyBag {
 public:
  virtual ~PropertyBag() = default;
  // The stored value of key, in whatever kind the bag keeps it; nullopt when
  // the bag has none. The reader converts it to the key's kind.
  virtual std::optional<Variant> Read(std::string_view key) = 0;
  // Stores value under key. default_value is what a reader gets for a
  // missing key, so a bag may leave out a value equal to it.
  virtual void Write(std::string_view key, const Variant& value, const Variant& default_value) = 0;
};

}  // namespace dbupdate

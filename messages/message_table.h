// The compiled-in texts of the catalogue, one entry per message number with
// both languages. Read only through GetMessage.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace dbupdate::messages_internal {

struct MessageText {
  int32_t number;
  std::string_view spanish;
  std::string_view english;
};

// Sorted by number.
std::span<const MessageText> MessageTable();

}  // namespace dbupdate::messages_internal

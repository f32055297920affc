/*
 * Turns a message number into text by adding the process-wide language base and searching one
 * table that holds both languages. The base is a single atomic shared by all threads, so a stored
 * change reaches the next lookup on any of them.
 */
#include "messages/catalogue.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "messages/message_table.h"

namespace dbupdate {
namespace {

std::atomic<int32_t> gLanguageBase{kSpanishBase};

const messages_internal::MessageText* FindText(int32_t number) {
  auto table = messages_internal::MessageTable();
  // lower_bound needs the table in ascending number order and may stop at a larger number, hence
  // the equality test.
  auto it = std::lower_bound(table.begin(), table.end(), number,
                             [](const auto& entry, int32_t n) { return entry.number < n; });
  return it != table.end() && it->number == number ? &*it : nullptr;
}

}  // namespace

std::string GetMessage(int32_t n) {
  // Summed in 64 bits so that an n near the 32-bit limits cannot wrap.
  const int64_t identifier = int64_t{gLanguageBase.load()} + n;
  if (identifier < std::numeric_limits<int16_t>::min() ||
      identifier > std::numeric_limits<int16_t>::max()) {
    throw Error(kErrOverflow, "Overflow: message identifier " + std::to_string(identifier));
  }
  if (const auto* text = FindText(static_cast<int32_t>(identifier)))
    return std::string(text->spanish);
  if (const auto* text = FindText(static_cast<int32_t>(identifier) - kEnglishBase)) {
    return std::string(text->english);
  }
  throw Error(kErrResourceNotFound,
              "Resource with identifier " + std::to_string(identifier) + " not found");
}

void SetLanguageBase(int32_t base) { gLanguageBase.store(base); }

int32_t LanguageBase() { return gLanguageBase.load(); }

}  // namespace dbupdate

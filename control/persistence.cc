// ReadProperties and WriteProperties of DBUpdate: the persisted keys, their
// defaults and their order.
#include <string_view>

#include "control/dispatch.h"
#include "dbupdate/dbupdate.h"
#include "dbupdate/property_bag.h"

namespace dbupdate {
namespace {

struct PersistedKey {
  std::string_view key;
  // Also fixes the kind the bag's value is converted to.
  Variant default_value;
};

// Every key but the last is the name of the property it is read into and
// written from.
const PersistedKey kPersistedKeys[] = {
    {"DBRef", std::string()},
    {"DBToUpdate", std::string()},
    {"DBRefPassword", std::string()},
    {"DBToUpdatePassword", std::string()},
    {"AutoShowSummary", false},
    {"RunHide", false},
    {"SaveBackup", false},
    {"ConvertOldVersions", false},
    {"Language", int32_t{dbuEnglish}},
    {"RegisterDeletionForWrongValues", int32_t{dbuAutoDeletion}},
    {"pFirstMessageShown", false},
};
constexpr std::string_view kFirstMessageShownKey = "pFirstMessageShown";

}  // namespace

void DBUpdate::ReadProperties(PropertyBag& bag) {
  for (const PersistedKey& persisted : kPersistedKeys) {
    const Variant value = CoerceLike(bag.Read(persisted.key).value_or(persisted.default_value),
                                     persisted.default_value);
    if (persisted.key == kFirstMessageShownKey) {
      first_message_shown_ = std::get<bool>(value);
    } else {
      PutProperty(*this, persisted.key, value);
    }
  }
}

void DBUpdate::WriteProperties(PropertyBag& bag) {
  for (const PersistedKey& persisted : kPersistedKeys) {
    const Variant value = persisted.key == kFirstMessageShownKey
                              ? Variant(first_message_shown_)
                              : GetProperty(*this, persisted.key);
    bag.Write(persisted.key, value, persisted.default_value);
  }
}

}  // namespace dbupdate

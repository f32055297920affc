#include "dao/sqlite/declared_type.h"

#include "dao/convert/type_map.h"
#include "dbupdate/error.h"

namespace dbupdate::dao {

std::string DeclaredTypeOf(Field& field) {
  try {
    return DeclaredType(field.Type(), field.Size(), (field.Attributes() & dbAutoIncrField) != 0);
  } catch (const Error&) {
    return "type " + std::to_string(field.Type());
  }
}

}  // namespace dbupdate::dao

/*
 * Catches the Error of an unknown type number, so that a text still results for the field.
 */
#include "dao/sqlite/declared_type.h"

#include "dao/convert/type_map.h"
#include "dbupdate/error.h"

namespace dbupdate::dao {

std::string DeclaredTypeOf(Field& field) {
  try {
    return field.DeclaredType();
  } catch (const Error&) {
    return "type " + std::to_string(field.Type());
  }
}

}  // namespace dbupdate::dao

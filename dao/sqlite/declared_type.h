// The declared type a field of the model gets in the file, for texts that
// show a field's declaration (the change list); reading it changes nothing.
#pragma once

#include <string>

#include "dao/model/objects.h"

namespace dbupdate::dao {

// "VARCHAR(50)", "INTEGER", ...; "type N" for a type number the model does not know.
std::string DeclaredTypeOf(Field& field);

}  // namespace dbupdate::dao

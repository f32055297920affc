#include "engine/index_filling.h"

#include <memory>
#include <string>

#include "dbupdate/error.h"

namespace dbupdate::engine {

void CopyProperties(const dao::PropertyCollection& source, dao::PropertyCollection& target,
                    AbsorbLookups absorb_lookups) {
  for (const auto& property : source.Members()) {
    std::shared_ptr<dao::Property> counterpart;
    try {
      counterpart = target.Item(property->Name());
    } catch (const Error&) {
      if (absorb_lookups == AbsorbLookups::kNo) throw;
      continue;
    }
    try {
      counterpart->SetValue(property->GetValue());
    } catch (const Error&) {
      // Settings the database will not change on an existing object stay as they are.
    }
  }
}

int32_t FillIndex(CActualizadorBase& engine, dao::Index& reference, dao::Index& target,
                  const std::function<void()>& field_appended) {
  int32_t created = 0;
  for (const auto& reference_field : reference.Fields().Members()) {
    const std::string name = reference_field->Name();
    std::shared_ptr<dao::Field> field;
    if (engine.ExisteCampo(target, name)) {
      field = target.Fields().Item(name);
    } else {
      field = target.CreateField(name);
      target.Fields().Append(field);
      ++created;
      if (field_appended) field_appended();
    }
    // After the append, so that the sort order reaches the field as the index holds it.
    CopyProperties(reference_field->Properties(), field->Properties(), AbsorbLookups::kNo);
  }
  CopyProperties(reference.Properties(), target.Properties(), AbsorbLookups::kNo);
  return created;
}

}  // namespace dbupdate::engine

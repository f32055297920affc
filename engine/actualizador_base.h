// The schema synchronisation engine: brings an open database into line with
// an open reference, pass after pass, counting through its control. One
// object serves one synchronisation; it owns only its two name lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dao/database.h"
#include "dao/objects.h"
#include "engine/control_link.h"

namespace dbupdate::engine {

class CActualizadorBase {
 public:
  CActualizadorBase() = default;
  CActualizadorBase(const CActualizadorBase&) = delete;
  CActualizadorBase& operator=(const CActualizadorBase&) = delete;

  // The control whose counters and policy the run uses; nullptr clears it.
  void SetControlDBU(ControlLink* control) { control_ = control; }

  // True when the target's structure is fully in line with the reference;
  // False when a pass stopped early or something was left out. Errors that
  // no pass absorbs leave as dbupdate::Error.
  bool ActualizarEstructura(dao::Database& reference, dao::Database& target);

  bool ExisteRelacion(dao::Database& database, std::string_view name);
  bool ExisteTabla(dao::Database& database, std::string_view name);
  // object is a TableDef, Relation or Index; any other kind raises 8938.
  bool ExisteCampo(dao::Object& object, std::string_view name);
  // object is a Field or Index; any other kind raises 8938.
  bool ExistePropiedad(dao::Object& object, std::string_view name);
  bool ExisteIndice(dao::TableDef& table, std::string_view name);
  void RefrescarColecciones(dao::Database& database);
  void BorrarRelacion(dao::Database& database, std::string_view name);
  void BorrarIndice(dao::TableDef& table, std::string_view name);
  bool EsRelacionNoCreada(std::string_view name) const;
  bool CambiarTiposDeCampos(dao::Database& target, dao::Database& reference,
                            const std::string& table);
  bool TieneAutonumerico(dao::TableDef& table);

 private:
  ControlLink& control() const;

  ControlLink* control_ = nullptr;
  std::vector<std::string> relaciones_no_creadas_;
  std::vector<std::string> campos_a_cambiar_;
};

}  // namespace dbupdate::engine

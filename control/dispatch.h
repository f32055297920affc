// The control's automation interface as a table: each of its 43 members
// (a property's get and put are members of their own) with its name,
// dispatch identifier, kind and help string, and calls through it by name
// or by identifier. The C ABI and the Qt widget reach the control this way.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "dbupdate/variant.h"

namespace dbupdate {

class DBUpdate;

enum class MemberKind { kGet, kPut, kMethod };

struct DispatchMember {
  std::string_view name;
  int32_t dispid;
  MemberKind kind;
  // Empty for members without one.
  std::string_view help;
  // The member a user interface offers first (AddedFields).
  bool user_interface_default;
  // Carries out the member: a get returns the value, a put takes the
  // argument, a method ignores it.
  Variant (*invoke)(DBUpdate& control, const Variant& argument);
};

// In the order of the type library.
std::span<const DispatchMember> DispatchMembers();

inline constexpr int32_t kDispidAboutBox = -552;

// The member of that kind, names compared without regard to letter case.
// Error 383 for a put of a read-only property, else Error 438 when the
// control has no such member.
const DispatchMember& FindDispatchMember(std::string_view name, MemberKind kind);
const DispatchMember& FindDispatchMember(int32_t dispid, MemberKind kind);

// Calls member on control; a put converts the argument to the property's
// kind first (Error 13 when it cannot).
Variant Invoke(DBUpdate& control, const DispatchMember& member, const Variant& argument = {});

inline Variant GetProperty(DBUpdate& control, std::string_view name) {
  return Invoke(control, FindDispatchMember(name, MemberKind::kGet));
}
inline void PutProperty(DBUpdate& control, std::string_view name, const Variant& value) {
  Invoke(control, FindDispatchMember(name, MemberKind::kPut), value);
}
inline void CallMethod(DBUpdate& control, std::string_view name) {
  Invoke(control, FindDispatchMember(name, MemberKind::kMethod));
}

}  // namespace dbupdate

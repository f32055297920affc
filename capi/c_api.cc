// The C interface over the control and its dispatch table: a control on a
// HeadlessHost whose listeners call the C callbacks, every call guarded so
// that no exception crosses into C.
#include <new>
#include <string>
#include <string_view>

#include "control/dispatch.h"
#include "dbupdate/dbupdate.h"
#include "dbupdate/dbupdate_c.h"
#include "dbupdate/error_numbers.h"

// Lets C code create a control, set and read its members by name or identifier, call its methods
// and fetch the last error. The exported functions are thin: they convert the C value and pass it
// to Put, Get or Call, which look up the member and invoke it inside Guarded. Guarded clears the
// recorded error, runs the action and turns exceptions into an error number, which it stores and
// returns. One text buffer per control backs the strings handed out, so each new one replaces the
// last. Callbacks are connected once, at creation.
struct dbupdate_control {
  explicit dbupdate_control(const dbupdate_callbacks* given) {
    // Copied, so the caller's struct may go away after creation; what its user pointer refers to
    // must last as long as the callbacks can run.
    if (given != nullptr) callbacks = *given;
  }

  dbupdate_callbacks callbacks{};
  // Declared before control, which is built on a reference to it; members are destroyed in reverse
  // order, so the host also outlives the control.
  dbupdate::HeadlessHost host;
  dbupdate::DBUpdate control{host};
  // The last text handed out, and the last call's error.
  std::string text;
  int32_t error_number = 0;
  std::string error_description;
  std::string error_source;
};

namespace {

using dbupdate::DispatchMember;
using dbupdate::Error;
using dbupdate::MemberKind;
using dbupdate::Variant;

// The callbacks behind the host's listeners; a missing one leaves the
// host's own answer.
void ConnectCallbacks(dbupdate_control& c) {
  // The listeners capture this reference into the control, so the control must not move in memory;
  // dbupdate_create allocates it on the heap.
  const dbupdate_callbacks& cb = c.callbacks;
  if (cb.progress != nullptr) {
    c.host.SetProgressListener([&cb](std::string_view text) {
      // A callback result of 0 becomes true for the host, anything else false. The view may lack a
      // closing NUL, hence the copy, which the callback may use only until it returns.
      return cb.progress(cb.user, std::string(text).c_str()) == 0;
    });
  }
  if (cb.message_box != nullptr) {
    c.host.SetMessageBoxListener([&cb](std::string_view text, int32_t style) {
      const int answer = cb.message_box(cb.user, std::string(text).c_str(), style);
      // 0 means the callback gives no answer, and the host's answer for that style is used.
      return answer != 0 ? answer : dbupdate::HeadlessHost::AnswerWithoutUser(style);
    });
  }
  if (cb.keep_or_discard != nullptr) {
    c.host.SetKeepOrDiscardListener([&cb](const dbupdate::KeepOrDiscardTexts& texts) {
      // An unknown result counts as keep, so only an explicit DBUPDATE_DISCARD discards.
      switch (cb.keep_or_discard(cb.user, texts.message.c_str(), texts.keep_caption.c_str(),
                                 texts.discard_caption.c_str())) {
        case DBUPDATE_DISCARD:
          return dbupdate::KeepOrDiscardAnswer::kDiscard;
        case DBUPDATE_CLOSED:
          return dbupdate::KeepOrDiscardAnswer::kClosed;
        default:
          return dbupdate::KeepOrDiscardAnswer::kKeep;
      }
    });
  }
}

void Remember(dbupdate_control& c, int32_t number, std::string description, std::string source) {
  c.error_number = number;
  c.error_description = std::move(description);
  c.error_source = std::move(source);
}

// Runs action on the control and keeps its outcome as the last error.
template <typename Action>
int Guarded(dbupdate_control* c, const Action& action) {
  // With no control there is nowhere to record the error; the return value is the only report.
  if (c == nullptr) return dbupdate::kErrObjectNotSet;
  // Cleared first, so after a success the last error reads 0 with empty texts instead of an older
  // failure.
  Remember(*c, 0, {}, {});
  try {
    action(*c);
  } catch (const Error& error) {
    Remember(*c, error.number(), error.description(), error.source());
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so its handler must come before the general one to
    // keep its own number.
    Remember(*c, dbupdate::kErrOutOfMemory, "Out of memory", {});
  } catch (const std::exception& error) {
    Remember(*c, dbupdate::kErrInternal, error.what(), {});
  }
  return c->error_number;
}

// A null pointer or an unknown kind gives an empty Variant, and a string kind with null text an
// empty string. Any nonzero number is true for the bool kind.
Variant FromC(const dbupdate_variant* value) {
  if (value == nullptr) return {};
  switch (value->kind) {
    case DBUPDATE_BOOL:
      return value->number != 0;
    case DBUPDATE_LONG:
      return value->number;
    case DBUPDATE_STRING:
      return std::string(value->text != nullptr ? value->text : "");
    default:
      return {};
  }
}

// The text lives in the control until its next call.
dbupdate_variant ToC(dbupdate_control& c, const Variant& value) {
  // The three held types are tried in turn; whatever else the Variant holds is reported as
  // DBUPDATE_EMPTY.
  if (const bool* b = std::get_if<bool>(&value)) return {DBUPDATE_BOOL, *b ? 1 : 0, nullptr};
  if (const int32_t* n = std::get_if<int32_t>(&value)) return {DBUPDATE_LONG, *n, nullptr};
  if (const std::string* s = std::get_if<std::string>(&value)) {
    c.text = *s;
    return {DBUPDATE_STRING, 0, c.text.c_str()};
  }
  return {DBUPDATE_EMPTY, 0, nullptr};
}

// A member by name or identifier: Key is const char* or int32_t.
const DispatchMember& Member(const char* name, MemberKind kind) {
  // A null name is looked up as an empty one. Put, Get and Call do the lookup inside Guarded, so
  // an Error it throws is recorded like one from the member itself.
  return dbupdate::FindDispatchMember(std::string_view(name != nullptr ? name : ""), kind);
}
const DispatchMember& Member(int32_t dispid, MemberKind kind) {
  return dbupdate::FindDispatchMember(dispid, kind);
}

template <typename Key>
int Put(dbupdate_control* c, Key key, const Variant& value) {
  return Guarded(c, [&](dbupdate_control& control) {
    dbupdate::Invoke(control.control, Member(key, MemberKind::kPut), value);
  });
}

// out receives the value converted to the asked kind (Error 13 when it
// cannot be), or nothing on failure.
template <typename Key, typename Out, typename Convert>
int Get(dbupdate_control* c, Key key, Out* out, const Convert& convert) {
  return Guarded(c, [&](dbupdate_control& control) {
    const Variant value = dbupdate::Invoke(control.control, Member(key, MemberKind::kGet));
    // Converted before out is touched, so a failed conversion leaves the caller's variable as it
    // was. With a null out the member is still read and converted, and errors still show.
    const Out converted = convert(control, value);
    if (out != nullptr) *out = converted;
  });
}

int ToBool(dbupdate_control&, const Variant& v) { return dbupdate::ToBoolean(v) ? 1 : 0; }
int32_t ToLong(dbupdate_control&, const Variant& v) { return dbupdate::ToInt32(v); }
const char* ToString(dbupdate_control& c, const Variant& v) {
  // Overwrites the shared buffer: a pointer from an earlier string read is no longer valid after
  // this.
  c.text = dbupdate::ToText(v);
  return c.text.c_str();
}
dbupdate_variant ToVariant(dbupdate_control& c, const Variant& v) { return ToC(c, v); }

template <typename Key>
int Call(dbupdate_control* c, Key key) {
  return Guarded(c, [&](dbupdate_control& control) {
    // Any result of the method is dropped; the caller learns only the error number.
    dbupdate::Invoke(control.control, Member(key, MemberKind::kMethod));
  });
}

Variant Text(const char* value) { return std::string(value != nullptr ? value : ""); }

}  // namespace

extern "C" {

dbupdate_control* dbupdate_create(const dbupdate_callbacks* callbacks) {
  // No exception may leave, and without a control no error can be stored, so null is the only sign
  // of failure.
  try {
    auto* control = new dbupdate_control(callbacks);
    ConnectCallbacks(*control);
    return control;
  } catch (...) {
    return nullptr;
  }
}

// Also ends every text pointer obtained from the control, error texts included. Null is allowed.
void dbupdate_free(dbupdate_control* control) { delete control; }

int dbupdate_set_bool(dbupdate_control* c, const char* name, int value) {
  return Put(c, name, Variant(value != 0));
}
int dbupdate_set_long(dbupdate_control* c, const char* name, int32_t value) {
  return Put(c, name, Variant(value));
}
int dbupdate_set_string(dbupdate_control* c, const char* name, const char* value) {
  return Put(c, name, Text(value));
}
int dbupdate_set(dbupdate_control* c, const char* name, const dbupdate_variant* value) {
  return Put(c, name, FromC(value));
}
int dbupdate_get_bool(dbupdate_control* c, const char* name, int* value) {
  return Get(c, name, value, ToBool);
}
int dbupdate_get_long(dbupdate_control* c, const char* name, int32_t* value) {
  return Get(c, name, value, ToLong);
}
int dbupdate_get_string(dbupdate_control* c, const char* name, const char** value) {
  return Get(c, name, value, ToString);
}
// Keeps the member's own type and reports it in the kind, where the typed readers above convert.
int dbupdate_get(dbupdate_control* c, const char* name, dbupdate_variant* value) {
  return Get(c, name, value, ToVariant);
}
int dbupdate_call(dbupdate_control* c, const char* name) { return Call(c, name); }

// The functions ending in _id differ from those above only in the key: an int32_t selects the
// other Member overload.
int dbupdate_set_bool_id(dbupdate_control* c, int32_t dispid, int value) {
  return Put(c, dispid, Variant(value != 0));
}
int dbupdate_set_long_id(dbupdate_control* c, int32_t dispid, int32_t value) {
  return Put(c, dispid, Variant(value));
}
int dbupdate_set_string_id(dbupdate_control* c, int32_t dispid, const char* value) {
  return Put(c, dispid, Text(value));
}
int dbupdate_set_id(dbupdate_control* c, int32_t dispid, const dbupdate_variant* value) {
  return Put(c, dispid, FromC(value));
}
int dbupdate_get_bool_id(dbupdate_control* c, int32_t dispid, int* value) {
  return Get(c, dispid, value, ToBool);
}
int dbupdate_get_long_id(dbupdate_control* c, int32_t dispid, int32_t* value) {
  return Get(c, dispid, value, ToLong);
}
int dbupdate_get_string_id(dbupdate_control* c, int32_t dispid, const char** value) {
  return Get(c, dispid, value, ToString);
}
int dbupdate_get_id(dbupdate_control* c, int32_t dispid, dbupdate_variant* value) {
  return Get(c, dispid, value, ToVariant);
}
int dbupdate_call_id(dbupdate_control* c, int32_t dispid) { return Call(c, dispid); }

// Does not go through Guarded, so the recorded error stays as it is and a null control is ignored.
void dbupdate_cancel(dbupdate_control* c) {
  if (c != nullptr) c->control.Cancel();
}

int32_t dbupdate_last_error_number(const dbupdate_control* c) {
  return c != nullptr ? c->error_number : dbupdate::kErrObjectNotSet;
}
// The pointer is into the control and lasts until the next guarded call replaces the text.
const char* dbupdate_last_error_description(const dbupdate_control* c) {
  return c != nullptr ? c->error_description.c_str() : "";
}
const char* dbupdate_last_error_source(const dbupdate_control* c) {
  return c != nullptr ? c->error_source.c_str() : "";
}

int dbupdate_member_count(void) { return static_cast<int>(dbupdate::DispatchMembers().size()); }

// Walks the table that the lookups use: indexes run from 0 to dbupdate_member_count() - 1. Outside
// that range it returns -1 and writes nothing. Each out pointer may be null if its value is not
// wanted.
int dbupdate_member_at(int index, const char** name, int32_t* dispid, int* kind) {
  const auto members = dbupdate::DispatchMembers();
  if (index < 0 || static_cast<std::size_t>(index) >= members.size()) return -1;
  const DispatchMember& member = members[static_cast<std::size_t>(index)];
  // The table's names are literals: NUL-terminated and lasting.
  if (name != nullptr) *name = member.name.data();
  if (dispid != nullptr) *dispid = member.dispid;
  if (kind != nullptr) *kind = static_cast<int>(member.kind);
  return 0;
}

}  // extern "C"

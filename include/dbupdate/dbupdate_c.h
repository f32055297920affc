/* The C interface of dbupdate, in the shared library libdbupdate: a control
 * created and freed here, its members (properties, counters and methods)
 * reached by name or by dispatch identifier, errors read back after a call,
 * and a host made of C callbacks.
 *
 * Names are the control's member names ("DBRef", "Update", "AddedTables",
 * ...), compared without regard to letter case; dbupdate_member_at lists
 * them with their identifiers. Texts are UTF-8 and NUL-terminated.
 *
 * Every call that can fail returns 0 on success and otherwise the error
 * number, and keeps that error for dbupdate_last_error_number, _description
 * and _source until the next call on the same control (a success clears
 * it). Nothing is thrown across this interface.
 *
 * Threads: a control is used from one thread at a time, the thread that
 * calls Update; only dbupdate_cancel may be called from any thread, or from
 * a signal handler, while a run is in progress. Callbacks are called on the
 * thread that runs Update. The message language is one value per process.
 */
#ifndef DBUPDATE_DBUPDATE_C_H_
#define DBUPDATE_DBUPDATE_C_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct dbupdate_control dbupdate_control;

/* The kinds of value a member takes or gives. */
enum { DBUPDATE_EMPTY = 0, DBUPDATE_BOOL = 1, DBUPDATE_LONG = 2, DBUPDATE_STRING = 3 };

/* A value crossing the interface. number holds a Boolean (0 or 1; any
 * non-zero given reads as true) or a 32-bit number; text a string. A value
 * of another kind than the member's is converted as automation converts it
 * (Error 13 when it cannot be). */
typedef struct dbupdate_variant {
  int kind;
  int32_t number;
  const char* text;
} dbupdate_variant;

/* What a member is. */
enum { DBUPDATE_GET = 0, DBUPDATE_PUT = 1, DBUPDATE_METHOD = 2 };

/* Message box styles and the buttons a box returns. */
enum {
  DBUPDATE_MB_OK_ONLY = 0,
  DBUPDATE_MB_YES_NO_CANCEL = 3,
  DBUPDATE_MB_EXCLAMATION = 48,
  DBUPDATE_MB_INFORMATION = 64
};
enum {
  DBUPDATE_RESULT_OK = 1,
  DBUPDATE_RESULT_CANCEL = 2,
  DBUPDATE_RESULT_YES = 6,
  DBUPDATE_RESULT_NO = 7
};

/* Answers to the keep-or-discard question. */
enum { DBUPDATE_KEEP = 0, DBUPDATE_DISCARD = 1, DBUPDATE_CLOSED = 2 };

/* Error numbers of the control's own (the full list, with the database
 * layer's numbers, is in <dbupdate/error_numbers.h>). */
enum {
  DBUPDATE_ERR_USER_INTERRUPT = 18,
  DBUPDATE_ERR_TYPE_MISMATCH = 13,
  DBUPDATE_ERR_READ_ONLY_PROPERTY = 383,
  DBUPDATE_ERR_MEMBER_NOT_SUPPORTED = 438,
  DBUPDATE_ERR_DBREF_NOT_SET = 4567,
  DBUPDATE_ERR_DBTOUPDATE_NOT_SET = 4568,
  DBUPDATE_ERR_DBREF_NOT_FOUND = 4569,
  DBUPDATE_ERR_DBTOUPDATE_NOT_FOUND = 4570,
  DBUPDATE_ERR_SAME_FILES = 4571,
  DBUPDATE_ERR_WRONG_VALUE = 8734
};

/* The host: each callback may be NULL, and then the control answers as the
 * dbupdate command does without a terminal. user is handed back to each. */
typedef struct dbupdate_callbacks {
  void* user;
  /* Each new progress line. Return 0 to go on; any other value ends the run
   * at this step as an error does (DBUPDATE_ERR_USER_INTERRUPT), its changes
   * undone. */
  int (*progress)(void* user, const char* text);
  /* A message box: return the button pressed (DBUPDATE_RESULT_...), or 0
   * for the answer without a user (Cancel for Yes/No/Cancel, else OK). */
  int (*message_box)(void* user, const char* text, int style);
  /* The question at the end of a run that left the structure not fully in
   * line: return DBUPDATE_KEEP, DBUPDATE_DISCARD or DBUPDATE_CLOSED. NULL
   * keeps the changes. */
  int (*keep_or_discard)(void* user, const char* message, const char* keep_caption,
                         const char* discard_caption);
} dbupdate_callbacks;

/* A new control with English messages; callbacks (copied) may be NULL.
 * NULL when memory runs out. */
dbupdate_control* dbupdate_create(const dbupdate_callbacks* callbacks);
/* Frees the control; NULL does nothing. Not during its own run. */
void dbupdate_free(dbupdate_control* control);

/* Properties by name. A get stores the value in *value (left as it was on
 * failure); a text stays valid until the next call on the control. Writes of
 * DBRef, DBToUpdate, the two passwords and RegisterDeletionForWrongValues
 * are ignored, without an error, while a run is in progress. */
int dbupdate_set_bool(dbupdate_control* control, const char* name, int value);
int dbupdate_set_long(dbupdate_control* control, const char* name, int32_t value);
int dbupdate_set_string(dbupdate_control* control, const char* name, const char* value);
int dbupdate_get_bool(dbupdate_control* control, const char* name, int* value);
int dbupdate_get_long(dbupdate_control* control, const char* name, int32_t* value);
int dbupdate_get_string(dbupdate_control* control, const char* name, const char** value);
int dbupdate_set(dbupdate_control* control, const char* name, const dbupdate_variant* value);
int dbupdate_get(dbupdate_control* control, const char* name, dbupdate_variant* value);
/* A method by name: "Update" runs one synchronisation, "ShowSummary" shows
 * the summary through message_box. 0 on success. */
int dbupdate_call(dbupdate_control* control, const char* name);

/* The same by dispatch identifier. */
int dbupdate_set_bool_id(dbupdate_control* control, int32_t dispid, int value);
int dbupdate_set_long_id(dbupdate_control* control, int32_t dispid, int32_t value);
int dbupdate_set_string_id(dbupdate_control* control, int32_t dispid, const char* value);
int dbupdate_get_bool_id(dbupdate_control* control, int32_t dispid, int* value);
int dbupdate_get_long_id(dbupdate_control* control, int32_t dispid, int32_t* value);
int dbupdate_get_string_id(dbupdate_control* control, int32_t dispid, const char** value);
int dbupdate_set_id(dbupdate_control* control, int32_t dispid, const dbupdate_variant* value);
int dbupdate_get_id(dbupdate_control* control, int32_t dispid, dbupdate_variant* value);
int dbupdate_call_id(dbupdate_control* control, int32_t dispid);

/* Asks the run in progress to end at its next step as an error does
 * (DBUPDATE_ERR_USER_INTERRUPT), the target as it was. Only stores a flag:
 * safe from any thread and from a signal handler; without a run in progress
 * it does nothing. */
void dbupdate_cancel(dbupdate_control* control);

/* The error of the last call on the control: its number (0 after a
 * success), its description in the control's language and its source
 * ("" when the control raised it itself). */
int32_t dbupdate_last_error_number(const dbupdate_control* control);
const char* dbupdate_last_error_description(const dbupdate_control* control);
const char* dbupdate_last_error_source(const dbupdate_control* control);

/* The members of the control in the order of its type library: how many,
 * and the one at index (0 on success, -1 outside 0..count-1). A property's
 * get and put are members of their own; name stays valid for the process. */
int dbupdate_member_count(void);
int dbupdate_member_at(int index, const char** name, int32_t* dispid, int* kind);

#ifdef __cplusplus
}
#endif

#endif /* DBUPDATE_DBUPDATE_C_H_ */

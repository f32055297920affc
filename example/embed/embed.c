/* Brings the database TARGET into line with REFERENCE through the C
 * interface of the installed dbupdate library: embed_c REFERENCE TARGET. */
#include <dbupdate/dbupdate_c.h>
#include <stdio.h>

static int progress(void* user, const char* line) {
  (void)user;
  printf("%s\n", line);
  return 0; /* non-zero would cancel the run, leaving TARGET as it was */
}

int main(int argc, char** argv) {
  dbupdate_callbacks callbacks = {NULL, progress, NULL, NULL};
  dbupdate_control* control;
  int32_t added = 0, deleted = 0;
  int status;
  if (argc != 3) {
    fprintf(stderr, "usage: %s REFERENCE TARGET\n", argv[0]);
    return 2;
  }
  control = dbupdate_create(&callbacks);
  if (control == NULL) return 1;
  dbupdate_set_string(control, "DBRef", argv[1]);
  dbupdate_set_string(control, "DBToUpdate", argv[2]);
  status = dbupdate_call(control, "Update");
  if (status != 0) {
    fprintf(stderr, "error %d: %s\n", (int)dbupdate_last_error_number(control),
            dbupdate_last_error_description(control));
  } else {
    dbupdate_get_long(control, "AddedTables", &added);
    dbupdate_get_long(control, "DeletedTables", &deleted);
    printf("AddedTables %d\nDeletedTables %d\n", (int)added, (int)deleted);
  }
  dbupdate_free(control);
  return status == 0 ? 0 : 1;
}

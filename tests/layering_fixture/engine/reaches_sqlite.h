// The engine reaching past the Database interface into its SQLite form: refused.
#include "dao/sqlite/database.h"

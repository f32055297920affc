// The engine reaching past the model into the connection: refused.
#include "dao/storage/connection.h"

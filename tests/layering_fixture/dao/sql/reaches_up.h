// A header of the pure SQL folder reaching up into the catalogue: refused.
#include "dao/catalog/catalog.h"

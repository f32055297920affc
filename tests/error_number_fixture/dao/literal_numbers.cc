// Not built: the error-number check must find both literal sites here.
void Refuse() { Fail(3265, "Item not found in this collection."); }
bool Duplicate(const Error& error) { return error.number() == 3022; }
// A comment may say Fail(3265, ...) without being a throw site.
void Named() { Fail(kErrItemNotFound, "Item not found in this collection."); }

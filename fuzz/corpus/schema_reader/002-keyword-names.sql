CREATE TABLE "select" ("from", [order], `where`, 'group');

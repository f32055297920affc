CREATE TABLE "a b" ("c ""d""" INT, [e f] TEXT, `g``h` REAL, 'i''j' BLOB);

CREATE TABLE t (a INT PRIMARY KEY) /* x */ WITHOUT /* y */ ROWID /* z */;

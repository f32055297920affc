CREATE TABLE t (select INT);

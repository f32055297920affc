CREATE TABLE t (a, CHECK (a > 0), CONSTRAINT "name ""q""" CHECK (length(a) > 2) ON CONFLICT IGNORE);

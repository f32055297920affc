CREATE TABLE t (a);
CREATE INDEX i ON t (a) WHERE (a > 0) -- trailing

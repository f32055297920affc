CREATE TABLE t (a, b);
CREATE INDEX i ON t (a) WHERE a IS NOT NULL AND b <> ';' ;

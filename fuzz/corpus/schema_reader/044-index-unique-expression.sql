CREATE TABLE t (a, b);
CREATE UNIQUE INDEX IF NOT EXISTS main.i ON t (a DESC, lower(b) COLLATE nocase) WHERE a > 0;

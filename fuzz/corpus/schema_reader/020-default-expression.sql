CREATE TABLE t (a DEFAULT (1+2), b DEFAULT ( ( 1 ) + (2 * (3)) ) NOT NULL);

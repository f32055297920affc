CREATE TABLE t (a /*x*/ int /*y*/ ( /*z*/ 5 ) NOT NULL);

CREATE TABLE t (a CHECK (a -- a comment (
 > 0));

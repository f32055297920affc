CREATE TABLE t (a CHECK (a IN (1, (2), 3)), b CHECK ( b <> ')' AND b <> '--'));

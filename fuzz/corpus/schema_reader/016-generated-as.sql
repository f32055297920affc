CREATE TABLE t (b INT, c AS (b || 'x'), d INT AS (b + 1) STORED);

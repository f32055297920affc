CREATE TABLE t (a DECIMAL(+10,-2), b 'my type' (3), c INT KEY, d FLOAT(1.5e3));

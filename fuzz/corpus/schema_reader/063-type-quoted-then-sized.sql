CREATE TABLE t (a "VARCHAR"(10), b "my type"(5), c "a""b"(2), d `x`(3) NOT NULL, e [INTEGER](4), f [x] y, g 'text', h "INTEGER"(5) PRIMARY KEY);
CREATE TABLE u (id 'INTEGER' PRIMARY KEY, v "Real", w VARCHAR "x"(3));

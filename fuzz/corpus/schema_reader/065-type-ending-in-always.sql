CREATE TABLE t (a abcdefghijalways, b abcdefghi always, c xgeneratedalways, d int generated always, e abcdefghijalways AS (1), f GENERATED ALWAYS AS (2) STORED);
CREATE TABLE u (a int generated as (1), b generated, c int generated always not null, d always generated, e int not null generated always as (2), f generated always int, g generated always);

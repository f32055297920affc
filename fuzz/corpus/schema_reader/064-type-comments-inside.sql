CREATE TABLE t (a INT /* c */ EGER, b VARCHAR -- to the end of the line
 ( 20 ), c int /*q*/ GENERATED ALWAYS AS (1), d INT
 EGER DEFAULT 0);

CREATE TABLE t (a DEFAULT ((1) + (2)), b DEFAULT ( 'x' ));

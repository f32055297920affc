CREATE TABLE t (a DEFAULT (')' || '--' || '/*'), b DEFAULT ')(');

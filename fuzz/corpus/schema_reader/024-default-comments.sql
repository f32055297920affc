CREATE TABLE t (a DEFAULT /* none */ 5 /* after */);

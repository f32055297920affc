CREATE TABLE t (generated, always INT, b "GENERATED" DEFAULT 1);

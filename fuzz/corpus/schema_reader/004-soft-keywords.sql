CREATE TABLE t (key, desc, replace, action, left, current_timestamp);

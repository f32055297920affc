CREATE TABLE "t y" (a, b, c, d);
CREATE INDEX "i x" ON "t y" ("a" DESC, [b], `c` COLLATE NOCASE, d);

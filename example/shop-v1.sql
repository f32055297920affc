-- Version 1 of the shop application's database, with some data: what the
-- application's users have on their machines before the upgrade.
CREATE TABLE "Customers" (
  "CustomerID" INTEGER,
  "Name" VARCHAR(50) NOT NULL,
  "City" VARCHAR(30),
  "Fax" VARCHAR(20),
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("CustomerID")
);
CREATE TABLE "Products" (
  "ProductID" INTEGER,
  "Name" VARCHAR(60) NOT NULL,
  "Price" VARCHAR(12),
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("ProductID")
);
CREATE TABLE "Orders" (
  "OrderID" INTEGER,
  "CustomerID" INT,
  "OrderDate" DATETIME,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("OrderID")
);
CREATE TABLE "OrderLines" (
  "OrderID" INT,
  "ProductID" INT,
  "Quantity" SMALLINT
);
CREATE TABLE "PrintQueue" (
  "JobID" INTEGER,
  "Document" TEXT,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("JobID")
);

INSERT INTO "Customers" VALUES (1, 'Ana Ortega', 'Sevilla', NULL);
INSERT INTO "Customers" VALUES (2, 'Ben Hughes', 'Leeds', '0113 496 0000');
INSERT INTO "Customers" VALUES (3, 'Chloé Martin', 'Lyon', NULL);

INSERT INTO "Products" VALUES (10, 'Tea, green, 100 g', '4.50');
INSERT INTO "Products" VALUES (11, 'Coffee beans, 1 kg', '18.90');
INSERT INTO "Products" VALUES (12, 'Teapot', '25');

INSERT INTO "Orders" VALUES (100, 1, '2024-03-01 10:15:00');
INSERT INTO "Orders" VALUES (101, 2, '2024-03-02 16:40:00');
INSERT INTO "Orders" VALUES (102, 1, '2024-03-05 09:05:00');
-- An order whose customer was deleted long ago: the new relation between
-- orders and customers cannot hold it.
INSERT INTO "Orders" VALUES (103, 9, '2024-03-06 11:00:00');

INSERT INTO "OrderLines" VALUES (100, 10, 2);
INSERT INTO "OrderLines" VALUES (100, 12, 1);
INSERT INTO "OrderLines" VALUES (101, 11, 3);
INSERT INTO "OrderLines" VALUES (102, 10, 1);
-- A line with no product: the new primary key of the lines cannot hold it.
INSERT INTO "OrderLines" VALUES (102, NULL, 4);

INSERT INTO "PrintQueue" VALUES (1, 'Invoice 100');

-- Version 2 of the shop application's database, as its programmer ships it:
-- the reference that version 1 files are brought into line with. Against
-- version 1 it drops the print queue and the fax numbers, adds categories
-- and an e-mail field, turns prices from text into currency, gives order
-- lines a primary key, relates orders to customers and indexes order dates.
CREATE TABLE "Categories" (
  "CategoryID" INTEGER,
  "Name" VARCHAR(40) NOT NULL,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("CategoryID")
);
CREATE TABLE "Customers" (
  "CustomerID" INTEGER,
  "Name" VARCHAR(50) NOT NULL,
  "City" VARCHAR(30),
  "Email" VARCHAR(80),
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("CustomerID")
);
CREATE TABLE "Products" (
  "ProductID" INTEGER,
  "Name" VARCHAR(60) NOT NULL,
  "Price" CURRENCY,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("ProductID")
);
CREATE TABLE "Orders" (
  "OrderID" INTEGER,
  "CustomerID" INT,
  "OrderDate" DATETIME,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("OrderID"),
  CONSTRAINT "CustomersOrders" FOREIGN KEY ("CustomerID") REFERENCES "Customers" ("CustomerID")
);
CREATE INDEX "OrdersByDate" ON "Orders" ("OrderDate");
CREATE TABLE "OrderLines" (
  "OrderID" INT,
  "ProductID" INT,
  "Quantity" SMALLINT,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("OrderID", "ProductID")
);

CREATE TABLE "Customers" ("CustomerID" INTEGER, "Name" VARCHAR(50) NOT NULL, "Email" VARCHAR(80), CONSTRAINT "PrimaryKey" PRIMARY KEY ("CustomerID"));
CREATE TABLE "Orders" ("OrderID" INTEGER, "CustomerID" INT, "Total" CURRENCY DEFAULT 0, CONSTRAINT "PrimaryKey" PRIMARY KEY ("OrderID"), CONSTRAINT "CustomersOrders" FOREIGN KEY ("CustomerID") REFERENCES "Customers" ("CustomerID") ON DELETE CASCADE);
CREATE INDEX "CustomersOrders" ON "Orders" ("CustomerID");
CREATE UNIQUE INDEX "ByName" ON "Customers" ("Name" DESC) WHERE "Name" IS NOT NULL;

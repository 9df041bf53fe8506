-- The sample database that Corvale registers as "Sample" on its first start:
-- a small shop with customers, products, orders and their lines.

PRAGMA foreign_keys = ON;

BEGIN TRANSACTION;

CREATE TABLE Customers (
  CustomerId INTEGER PRIMARY KEY AUTOINCREMENT,
  Name       VARCHAR(80) NOT NULL,
  City       VARCHAR(40),
  Country    VARCHAR(40),
  Email      VARCHAR(80) UNIQUE,
  Joined     DATE
);

CREATE TABLE Products (
  ProductId  INTEGER PRIMARY KEY AUTOINCREMENT,
  Name       VARCHAR(80) NOT NULL,
  Category   VARCHAR(40) NOT NULL DEFAULT 'General',
  UnitPrice  NUMERIC(10, 2) NOT NULL CHECK (UnitPrice >= 0),
  InStock    INTEGER NOT NULL DEFAULT 0,
  Picture    BLOB
);

CREATE TABLE Orders (
  OrderId    INTEGER PRIMARY KEY AUTOINCREMENT,
  CustomerId INTEGER NOT NULL REFERENCES Customers (CustomerId),
  OrderDate  DATETIME NOT NULL,
  Shipped    INTEGER NOT NULL DEFAULT 0,
  Note       MEMO
);

CREATE TABLE OrderItems (
  OrderId    INTEGER NOT NULL REFERENCES Orders (OrderId) ON DELETE CASCADE,
  ProductId  INTEGER NOT NULL REFERENCES Products (ProductId),
  Quantity   INTEGER NOT NULL CHECK (Quantity > 0),
  UnitPrice  NUMERIC(10, 2) NOT NULL,
  PRIMARY KEY (OrderId, ProductId)
);

CREATE INDEX IX_Orders_Customer ON Orders (CustomerId);
CREATE INDEX IX_Products_Category ON Products (Category, Name);

CREATE VIEW OrderTotals AS
  SELECT o.OrderId, c.Name AS Customer, o.OrderDate,
         SUM(i.Quantity * i.UnitPrice) AS Total, COUNT(*) AS Lines
    FROM Orders o
    JOIN Customers c ON c.CustomerId = o.CustomerId
    JOIN OrderItems i ON i.OrderId = o.OrderId
   GROUP BY o.OrderId;

-- Selling a product takes it from the stock.
CREATE TRIGGER TR_OrderItems_Stock AFTER INSERT ON OrderItems
BEGIN
  UPDATE Products SET InStock = InStock - NEW.Quantity WHERE ProductId = NEW.ProductId;
END;

INSERT INTO Customers (Name, City, Country, Email, Joined) VALUES
  ('Ada Lindqvist', 'Uppsala', 'Sweden', 'ada@example.org', '2021-03-14'),
  ('Bruno Carvalho', 'Porto', 'Portugal', 'bruno@example.org', '2021-07-02'),
  ('Chen Wei', 'Hangzhou', 'China', 'chen.wei@example.org', '2022-01-19'),
  ('Dagny Aas', 'Bergen', 'Norway', NULL, '2022-05-30'),
  ('Emi Sato', 'Sendai', 'Japan', 'emi@example.org', '2023-02-11'),
  ('Farid Haddad', 'Lyon', 'France', 'farid@example.org', '2023-09-05');

INSERT INTO Products (Name, Category, UnitPrice, InStock) VALUES
  ('Notebook A5, dotted', 'Paper', 4.50, 200),
  ('Notebook A4, lined', 'Paper', 6.90, 150),
  ('Fountain pen', 'Pens', 24.00, 40),
  ('Ink bottle, blue', 'Pens', 8.75, 60),
  ('Pencil set (12)', 'Pens', 5.20, 120),
  ('Desk lamp', 'Desk', 39.90, 15),
  ('Paper tray', 'Desk', 12.40, 30),
  ('Stapler', 'Desk', 9.95, 45);

INSERT INTO Orders (CustomerId, OrderDate, Shipped, Note) VALUES
  (1, '2024-01-08 09:15:00', 1, 'Gift wrap, please.'),
  (2, '2024-01-09 14:02:00', 1, NULL),
  (3, '2024-02-21 11:40:00', 1, NULL),
  (1, '2024-03-03 16:25:00', 0, 'Deliver after 5 pm.'),
  (5, '2024-03-17 08:55:00', 0, NULL),
  (6, '2024-04-01 12:00:00', 0, NULL);

INSERT INTO OrderItems (OrderId, ProductId, Quantity, UnitPrice) VALUES
  (1, 3, 1, 24.00), (1, 4, 2, 8.75),
  (2, 1, 5, 4.50), (2, 5, 1, 5.20),
  (3, 6, 1, 39.90),
  (4, 2, 3, 6.90), (4, 8, 1, 9.95),
  (5, 1, 2, 4.50), (5, 3, 1, 24.00), (5, 7, 1, 12.40),
  (6, 5, 4, 5.20);

COMMIT TRANSACTION;

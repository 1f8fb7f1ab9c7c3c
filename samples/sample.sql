-- The sample database that `make run` converts: a small shop with related tables, indexes,
-- foreign keys, a view that reads a view, non-Latin text, blobs, dates and NULLs.
PRAGMA foreign_keys = ON;

CREATE TABLE customer (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  email VARCHAR(120) UNIQUE,
  city TEXT,
  joined DATE NOT NULL DEFAULT CURRENT_DATE,
  photo BLOB
);

CREATE TABLE product (
  sku TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  price NUMERIC(10,2) NOT NULL DEFAULT 0,
  weight_kg REAL,
  in_stock BOOLEAN NOT NULL DEFAULT 1,
  added_at DATETIME DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX product_title ON product (title);

CREATE TABLE "order" (
  id INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customer (id) ON DELETE CASCADE,
  placed_at DATETIME NOT NULL,
  note TEXT
);
CREATE INDEX order_customer ON "order" (customer_id, placed_at DESC);

CREATE TABLE order_line (
  order_id INTEGER NOT NULL REFERENCES "order" (id) ON DELETE CASCADE ON UPDATE CASCADE,
  line INTEGER NOT NULL,
  sku TEXT NOT NULL REFERENCES product (sku) ON DELETE RESTRICT,
  quantity INTEGER NOT NULL DEFAULT 1,
  unit_price NUMERIC(10,2) NOT NULL,
  PRIMARY KEY (order_id, line)
);

INSERT INTO customer (id, name, email, city, joined, photo) VALUES
  (1, 'Ada Lovelace', 'ada@example.org', 'London', '2023-01-15', X'89504E470D0A1A0A'),
  (2, 'Jürgen Groß', 'juergen@example.de', 'München', '2023-02-01', NULL),
  (3, 'Søren Kierkegaard', NULL, 'København', '2023-03-10', X''),
  (4, '山田 太郎', 'taro@example.jp', '東京', '2023-04-22', X'00FF10'),
  (5, 'Ольга Петрова', 'olga@example.ru', NULL, '2024-02-29', NULL),
  (6, 'O''Brien "Bob" \ Jr.', 'bob@example.ie', 'Dublin', '2024-12-31', NULL);

INSERT INTO product (sku, title, price, weight_kg, in_stock, added_at) VALUES
  ('P-100', 'Tea kettle', 29.90, 1.25, 1, '2023-01-01 09:00:00'),
  ('P-200', 'Espresso cups (set of 6)', 18.50, 0.6, 1, '2023-01-02 10:30:00'),
  ('P-300', 'Café crème beans 1 kg ☕', 14.99, 1.0, 0, '2023-05-05 12:00:00'),
  ('P-400', 'Teapot 🫖 with "lid"', 45.00, NULL, 1, NULL);

INSERT INTO "order" (id, customer_id, placed_at, note) VALUES
  (1, 1, '2024-01-10 14:00:00', 'First order'),
  (2, 2, '2024-01-11 09:15:30', NULL),
  (3, 4, '2024-02-01 18:45:00', 'Gift wrap, please.
Two lines.'),
  (4, 1, '2024-03-03 08:00:00', 'Back again ?> <?php echo 1; ?>');

INSERT INTO order_line (order_id, line, sku, quantity, unit_price) VALUES
  (1, 1, 'P-100', 1, 29.90),
  (1, 2, 'P-200', 2, 18.50),
  (2, 1, 'P-300', 3, 14.99),
  (3, 1, 'P-400', 1, 45.00),
  (3, 2, 'P-200', 1, 18.50),
  (4, 1, 'P-300', 2, 13.99);

CREATE VIEW order_total AS
  SELECT o.id AS order_id, o.customer_id, SUM(l.quantity * l.unit_price) AS total
  FROM "order" o JOIN order_line l ON l.order_id = o.id
  GROUP BY o.id, o.customer_id;

CREATE VIEW customer_spend AS
  SELECT c.name, c.city, t.total
  FROM customer c JOIN order_total t ON t.customer_id = c.id
  WHERE t.total > 20
  ORDER BY t.total DESC;

CREATE VIEW IF NOT EXISTS "v"(a, b) AS -- all names
SELECT id, name FROM customers /* the rest */;
#!/bin/sh
# Makes a SpatiaLite database: its metadata (CHECK constraints, triggers, views, virtual tables
# whose modules plain SQLite lacks) and a table of points with a spatial index.
# Usage: spatialite_database.sh FOLDER OUT.db
set -eu
out=$2

spatialite -silent "$out" >/dev/null <<'SQL'
SELECT InitSpatialMetadata(1);
CREATE TABLE town (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE,
                   population INTEGER CHECK (population >= 0));
SELECT AddGeometryColumn('town', 'geom', 4326, 'POINT', 'XY');
SELECT CreateSpatialIndex('town', 'geom');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
INSERT INTO town (name, population, geom)
  SELECT 'Stadt ' || i || ' Zürich', i * 131, MakePoint(i % 180, i % 80, 4326) FROM n;
DELETE FROM town WHERE id > 190;
SELECT UpdateLayerStatistics('town', 'geom');
SQL

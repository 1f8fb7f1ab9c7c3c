#!/bin/sh
# Makes a GeoPackage with GDAL: a layer of points and one of lines from generated GeoJSON
# (ogr2ogr), each with its R*Tree spatial index (a virtual table and its shadow tables) and the
# triggers that keep it, and a raster of PNG tiles (gdal_create) with its tile matrix and the
# triggers that guard its tiles.
# Usage: geopackage.sh FOLDER OUT.db
set -eu
folder=$1
out=$2

points="$folder/places.geojson"
{
  echo '{"type":"FeatureCollection","features":['
  i=1
  while [ $i -le 300 ]; do
    [ $i -gt 1 ] && echo ','
    printf '{"type":"Feature","properties":{"name":"Ort %d Zürich","population":%d,"area":%d.%02d,"note":%s},' \
      $i $((i * 7919 % 100000)) $((i % 97)) $((i % 100)) "$([ $((i % 5)) -eq 0 ] && echo null || echo "\"n°$i\"")"
    printf '"geometry":{"type":"Point","coordinates":[%d.%03d,%d.%03d]}}' \
      $((i % 180)) $((i * 37 % 1000)) $((i % 80)) $((i * 53 % 1000))
    i=$((i + 1))
  done
  echo ']}'
} >"$points"

lines="$folder/roads.geojson"
{
  echo '{"type":"FeatureCollection","features":['
  i=1
  while [ $i -le 40 ]; do
    [ $i -gt 1 ] && echo ','
    printf '{"type":"Feature","properties":{"ref":"R%d","lanes":%d},"geometry":{"type":"LineString","coordinates":[[%d,%d],[%d.5,%d.25],[%d,%d]]}}' \
      $i $((i % 4 + 1)) $i $i $((i + 1)) $((i + 2)) $((i + 3)) $((i % 7))
    i=$((i + 1))
  done
  echo ']}'
} >"$lines"

ogr2ogr -q -f GPKG "$out" "$points" -nln places
ogr2ogr -q -update -f GPKG "$out" "$lines" -nln roads
gdal_create -q -of GPKG -outsize 300 200 -bands 3 -ot Byte -burn 40 -burn 120 -burn 200 \
  -a_srs EPSG:4326 -a_ullr 5 48 11 45 -co APPEND_SUBDATASET=YES -co RASTER_TABLE=relief \
  -co TILE_FORMAT=PNG "$out"

#!/bin/sh
# Makes NSS's certificate and key databases (cert9.db, key4.db) with certutil: a self-signed
# authority and a certificate it signed, with their keys.
# Usage: nss_database.sh FOLDER OUT.db cert9.db|key4.db
set -eu
folder=$1
out=$2
file=$3

mkdir "$folder/nss"
certutil -N -d "sql:$folder/nss" --empty-password
head -c 64 /dev/urandom >"$folder/noise"
certutil -S -d "sql:$folder/nss" -n "Zel Test Authority" -s "CN=Zel Test Authority,O=Zel,C=CH" \
  -x -t "CT,C,C" -k rsa -g 2048 -z "$folder/noise" -v 12 -2 >/dev/null 2>&1 <<'ANSWERS'
y
0
y
ANSWERS
certutil -S -d "sql:$folder/nss" -n "leaf.example" -s "CN=leaf.example,O=Zel" -c "Zel Test Authority" \
  -t ",," -k ec -q nistp256 -z "$folder/noise" -m 1002 -v 6 >/dev/null 2>&1

cp "$folder/nss/$file" "$out"

#!/bin/sh
# Makes a database of a Chromium profile (History, Cookies, Web Data, ...): a headless Chromium
# visits a few local pages with a profile of its own, and the named database is copied out.
# Usage: chromium_profile.sh FOLDER OUT.db DATABASE
set -eu
folder=$1
out=$2
database=$3
export HOME="$folder"

for page in first second "drittes Blatt"; do
  printf '<html><head><title>Zel %s – Seite</title></head><body><a href="x.html">%s</a></body></html>' \
    "$page" "$page" >"$folder/$page.html"
  timeout 90 chromium --headless=new --no-sandbox --disable-gpu --no-first-run \
    --no-default-browser-check --user-data-dir="$folder/profile" \
    --dump-dom "file://$folder/$page.html" >/dev/null 2>&1
done

cp "$folder/profile/Default/$database" "$out"

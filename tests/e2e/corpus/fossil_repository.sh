#!/bin/sh
# Makes a Fossil repository: commits on two branches, a tag, a wiki page, a ticket and the
# full-text search index (an FTS5 table whose content is a view of Fossil's own functions).
# Usage: fossil_repository.sh FOLDER OUT.db
set -eu
folder=$1
out=$2
export HOME="$folder" USER=alice

fossil new -A alice "$folder/repo.fossil" >/dev/null
mkdir "$folder/checkout"
cd "$folder/checkout"
fossil open "$folder/repo.fossil" >/dev/null
echo "first" >readme.txt
mkdir "Zürich"
echo "grüezi" >"Zürich/Жук.txt"
fossil add readme.txt "Zürich" >/dev/null
fossil commit -m "first commit" --no-warnings >/dev/null
echo "second" >>readme.txt
fossil commit -m "second commit" --tag release-1 --no-warnings >/dev/null
fossil branch new feature trunk >/dev/null
fossil update feature >/dev/null
echo "on the branch" >branch.txt
fossil add branch.txt >/dev/null
fossil commit -m "work on the branch" --no-warnings >/dev/null
echo "The home page of the test, with 'quotes'." >"$folder/home.wiki"
fossil wiki create Home "$folder/home.wiki" >/dev/null
fossil ticket add title "First bug" status Open type Code_Defect >/dev/null
fossil fts-config index on >/dev/null
fossil close >/dev/null

cp "$folder/repo.fossil" "$out"

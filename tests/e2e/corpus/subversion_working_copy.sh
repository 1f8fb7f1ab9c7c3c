#!/bin/sh
# Makes the working-copy database of Subversion (.svn/wc.db): a repository, a checkout and a few
# commits, with paths longer than InnoDB indexes whole, names beyond ASCII, a property, a lock,
# a changelist and an external.
# Usage: subversion_working_copy.sh FOLDER OUT.db
set -eu
folder=$1
out=$2
svn() { command svn --non-interactive --config-dir "$folder/config" "$@"; }

svnadmin create "$folder/repo"
url="file://$folder/repo"
svn mkdir -q -m "layout" "$url/trunk" "$url/docs"
svn checkout -q "$url/trunk" "$folder/wc"
cd "$folder/wc"

# Three folders and a file of 200 characters each: relative paths of over 800 characters.
long=$(printf 'segment%.0s' $(seq 1 28) | cut -c1-200)
mkdir -p "$long/$long/$long" "Zürich" "with blank"
echo deep >"$long/$long/$long/$long"
echo "grüezi" >"Zürich/Жук.txt"
echo "a b" >"with blank/notes .txt"
echo one >top.txt
svn add -q "$long" "Zürich" "with blank" top.txt
svn commit -q -m "first files"

svn update -q
echo two >>top.txt
svn propset -q color blue top.txt
svn propset -q svn:externals "^/docs external" .
svn commit -q -m "second: a property and an external"
svn update -q
svn lock -q -m "held for the test" top.txt
svn changelist -q review "Zürich/Жук.txt"
echo pending >>"with blank/notes .txt"

cp "$folder/wc/.svn/wc.db" "$out"

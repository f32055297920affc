#!/bin/sh
# The main job from a clean clone: builds dbupdate, creates version 1 of a
# small shop database (with data) and its version-2 reference from the SQL
# beside this script, brings the shop database into line with the reference
# and shows the summary of what changed.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
"$here/../setup.sh" >/dev/null

root="$(cd "$here/.." && pwd)"
work="$root/build/example"
rm -rf "$work"
mkdir -p "$work"
sqlite3 "$work/shop.db" <"$here/shop-v1.sql"
sqlite3 "$work/shop-v2-reference.db" <"$here/shop-v2.sql"

echo "Bringing $work/shop.db into line with $work/shop-v2-reference.db"
status=0
"$root/build/cli/dbupdate" --summary "$work/shop-v2-reference.db" "$work/shop.db" || status=$?

echo
echo "The shop database now:"
sqlite3 "$work/shop.db" "SELECT sql || ';' FROM sqlite_schema WHERE sql IS NOT NULL AND name NOT LIKE 'MSys%' ORDER BY type DESC, name"
echo
sqlite3 -header -column "$work/shop.db" 'SELECT * FROM "Products"'
exit "$status"

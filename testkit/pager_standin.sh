#!/bin/sh
# A stand-in for the paging program of PAGE actions (a modem cannot be met in a test):
#   pager_standin.sh <folder> <action id> <status> [more words ...]
# writes its words, NUL-separated, to <folder>/page.argv and its input to
# <folder>/page.input, answers the output record "<action id> <status> paged", and exits
# with <status>.
dir=$1
for a in "$@"; do printf '%s\0' "$a"; done > "$dir/page.argv.new"
cat > "$dir/page.input.new"
mv "$dir/page.input.new" "$dir/page.input"
mv "$dir/page.argv.new" "$dir/page.argv"
printf '%s %s paged\n' "$2" "$3"
exit "$3"

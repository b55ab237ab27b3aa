#!/bin/sh
# Writes notes tables with fcl-db's TBufDataset and with the program, reads
# each with both, and compares every reading with the rows the table holds.
#
#   cross_check.sh <fpc> <packet_peer> <tests source folder> <work folder>
#
# Everything built or written goes to the work folder.
set -u
fpc=$1 peer=$2 tests=$3 work=$4
data=$tests/data

mkdir -p "$work" && cd "$work" || exit 1
if ! "$fpc" -O1 -vw -FU"$work" -o"$work/packet_tool" "$tests/interop/packet_tool.pas" >fpc.log 2>&1; then
    cat fpc.log
    exit 1
fi
tool=$work/packet_tool
failed=0

# <label> <expected rows> <reader> <file>
read_as() {
    if ! "$3" read "$4" >"$4.$(basename "$3").txt"; then
        echo "FAILED: $1: the reader refused the file"
        failed=1
    elif ! diff -u "$2" "$4.$(basename "$3").txt"; then
        echo "FAILED: $1"
        failed=1
    fi
}

"$tool" write fpc.xml || exit 1
read_as "fcl-db reads its own file" "$data/foreign_packet.txt" "$tool" fpc.xml
read_as "we read fcl-db's file" "$data/foreign_packet.txt" "$peer" fpc.xml

"$peer" write ours.xml || exit 1
read_as "fcl-db reads our file" "$data/foreign_packet.txt" "$tool" ours.xml
read_as "we read our own file" "$data/foreign_packet.txt" "$peer" ours.xml

"$tool" write-changelog changelog.xml || exit 1
read_as "fcl-db reads its change log" "$data/foreign_packet_changelog.txt" "$tool" changelog.xml
read_as "we read fcl-db's change log" "$data/foreign_packet_changelog.txt" "$peer" changelog.xml

# fcl-db 3.2.2 cannot load this file of its own, so only our reading counts.
"$tool" write-interleaved interleaved.xml || exit 1
read_as "we read a deletion inside a modification" "$data/foreign_packet_interleaved.txt" "$peer" interleaved.xml

[ "$failed" = 0 ] && echo "all readings agree"
exit "$failed"

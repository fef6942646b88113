#!/usr/bin/env bash
# The spreadsheet export read back by a real spreadsheet program: kro-cli export writes the
# workbook, LibreOffice Calc converts every worksheet to CSV, and each cell must equal what
# kro-cli dump prints for the same row (times and values; "-.--" for a break).
#
# usage: export_libreoffice.sh KRO_CLI SOFFICE TMP_ROOT FIXTURES_DIR
# Exit 77 (skipped) when LibreOffice is not installed.
set -euo pipefail

kro_cli=$1
soffice=$2
tmp_root=$3
fixtures=$4

if [ ! -x "$soffice" ]; then
    echo "LibreOffice Calc (soffice) is not installed: skipped"
    exit 77
fi

mkdir -p "$tmp_root"
work=$(mktemp -d "$tmp_root/e2e-export.XXXXXX")
trap 'rm -rf "$work"' EXIT
export KRO_HOME=$work/home
mkdir -p "$KRO_HOME"
failures=0

# Converts every worksheet of $1 to $work/csv/<name>-SheetN.csv (UTF-8, cells as shown).
to_csv() {
    rm -rf "$work/csv"
    # A private profile: no first-start dialogs, no clash with a running office.
    "$soffice" -env:UserInstallation="file://$work/lo-profile" --headless \
        --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1' \
        --outdir "$work/csv" "$1" >"$work/soffice.log" 2>&1 || {
        cat "$work/soffice.log"
        return 1
    }
}

# Compares worksheet CSV $1, whose first data row is file row $2, with the dump $3; prints the
# number of rows compared.
compare_sheet() {
    awk -v first="$2" -v dumpfile="$3" '
        BEGIN {
            while ((getline line < dumpfile) > 0) {
                split(line, f, "\t")
                dump[f[1]] = line
            }
        }
        FNR == 1 { next } # the heading row
        {
            n = split($0, c, ",")
            row = first + FNR - 2
            if (c[1] != FNR - 1) { print "row " row ": index " c[1] ", expected " FNR - 1; bad = 1; exit }
            if (!(row in dump)) { print "row " row ": not in the dump"; bad = 1; exit }
            m = split(dump[row], d, "\t")
            if (n != m) { print "row " row ": " n " cells, the dump has " m; bad = 1; exit }
            t = c[2]
            gsub("/", "-", t)
            if (t != d[2]) { print "row " row ": time " c[2] ", dump " d[2]; bad = 1; exit }
            for (i = 3; i <= n; i++) {
                same = (d[i] == "-.--") ? (c[i] == "-.--") : (c[i] ~ /^-?[0-9]+(\.[0-9]+)?$/ && c[i] + 0 == d[i] + 0)
                if (!same) { print "row " row " column " i ": " c[i] ", dump " d[i]; bad = 1; exit }
            }
            count++
        }
        END { if (bad) exit 1; print count + 0 }
    ' "$1"
}

# Exports $1 whole, checks the number of worksheets against $2 and every row against the dump.
check_file() {
    local nhd=$1 sheets=$2 name
    name=$(basename "$nhd" .NHD)
    "$kro_cli" export "$nhd" "$work/$name.xls" >/dev/null
    "$kro_cli" dump "$nhd" >"$work/$name.dump"
    local rows found
    rows=$(wc -l <"$work/$name.dump")
    found=$(grep -c '^<Worksheet ' "$work/$name.xls" || true)
    if [ "$found" != "$sheets" ]; then
        echo "FAIL $name: $found worksheets, expected $sheets"
        failures=$((failures + 1))
        return
    fi
    to_csv "$work/$name.xls"
    local compared=0 s n
    for ((s = 1; s <= sheets; s++)); do
        if ! n=$(compare_sheet "$work/csv/$name-Sheet$s.csv" $(((s - 1) * 65535)) "$work/$name.dump"); then
            echo "FAIL $name, worksheet $s: $n"
            failures=$((failures + 1))
            return
        fi
        compared=$((compared + n))
    done
    if [ "$compared" != "$rows" ]; then
        echo "FAIL $name: $compared rows in the worksheets, $rows in the file"
        failures=$((failures + 1))
        return
    fi
    echo "ok $name: $rows rows in $sheets worksheets"
}

# The developer sample file: one day at one row per second, 86401 rows, two worksheets.
"$kro_cli" gen "$work/NewTestData.NHD"
check_file "$work/NewTestData.NHD" 2

# 65536 rows: one more than a worksheet holds.
"$kro_cli" gen "$work/Rows65536.NHD" --rows 65536 --channels 2 --version 1
check_file "$work/Rows65536.NHD" 2

# Breaks are String cells "-.--".
cp "$fixtures/recdata/v1_breaks.NHD" "$work/Breaks.NHD"
check_file "$work/Breaks.NHD" 1

exit $((failures > 0))

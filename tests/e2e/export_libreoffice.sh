#!/usr/bin/env bash
# The spreadsheet export read back by a real spreadsheet program: kro-cli export writes the
# workbook (the XML Spreadsheet 2003 .xls, .xlsx) or the CSV, LibreOffice Calc converts every
# worksheet to CSV, and each cell must equal what kro-cli dump prints for the same row (times and
# values; "-.--" for a break). Python's csv module reads the exported CSV back as well.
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
            sub("T", " ", t) # the ISO time of the CSV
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

# The worksheets of workbook $1 in format $2.
count_sheets() {
    case $2 in
    xls) grep -c '^<Worksheet ' "$1" || true ;;
    xlsx) unzip -l "$1" | grep -c 'xl/worksheets/sheet[0-9]*\.xml' || true ;;
    csv) echo 1 ;;
    esac
}

# The CSV of worksheet $2 (of $3) of the converted file $1: LibreOffice names it after the file and
# the worksheet; a single worksheet is the one file there is.
sheet_csv() {
    if [ "$3" = 1 ]; then
        ls "$work"/csv/*.csv | head -n 1
    else
        echo "$work/csv/$1-Sheet$2.csv"
    fi
}

# Exports $1 whole as format $3 (xls, xlsx, csv), checks the number of worksheets against $2 and
# every row against the dump.
check_file() {
    local nhd=$1 sheets=$2 format=${3:-xls} name out
    name=$(basename "$nhd" .NHD)
    out="$work/$name.$format"
    "$kro_cli" export "$nhd" "$out" >/dev/null
    "$kro_cli" dump "$nhd" >"$work/$name.dump"
    local rows found
    rows=$(wc -l <"$work/$name.dump")
    found=$(count_sheets "$out" "$format")
    if [ "$found" != "$sheets" ]; then
        echo "FAIL $name.$format: $found worksheets, expected $sheets"
        failures=$((failures + 1))
        return
    fi
    to_csv "$out"
    local compared=0 s n per_sheet=65535
    [ "$format" = xls ] || per_sheet=1048575
    for ((s = 1; s <= sheets; s++)); do
        if ! n=$(compare_sheet "$(sheet_csv "$name" "$s" "$sheets")" $(((s - 1) * per_sheet)) "$work/$name.dump"); then
            echo "FAIL $name.$format, worksheet $s: $n"
            failures=$((failures + 1))
            return
        fi
        compared=$((compared + n))
    done
    if [ "$compared" != "$rows" ]; then
        echo "FAIL $name.$format: $compared rows in the worksheets, $rows in the file"
        failures=$((failures + 1))
        return
    fi
    if [ "$format" = csv ] && command -v python3 >/dev/null; then
        # Read back as a script would: UTF-8 with its byte-order mark, one record per row.
        if ! n=$(python3 -c 'import csv,sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8-sig", newline="")))
assert rows[0][:2] in (["Index", "Time"], ["序号", "时间"]), rows[0]
assert all(len(r) == len(rows[0]) for r in rows), "ragged rows"
print(len(rows) - 1)' "$out") || [ "$n" != "$rows" ]; then
            echo "FAIL $name.csv: Python reads $n rows, the file has $rows"
            failures=$((failures + 1))
            return
        fi
    fi
    echo "ok $name.$format: $rows rows in $sheets worksheets"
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

# The same files as xlsx (one worksheet holds them) and as CSV.
for format in xlsx csv; do
    check_file "$work/NewTestData.NHD" 1 $format
    check_file "$work/Breaks.NHD" 1 $format
done

exit $((failures > 0))

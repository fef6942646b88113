#!/bin/sh
# Extracts the station's texts from src/ into locale/KRO.pot and merges them into the .po files.
# A deliberate step, run by hand when texts have changed; the build only compiles the .po files.
#
# Texts are found as the first argument of TranslateText, of Tr (the windows' wrapper), of CliText
# (kro-cli's) and of N_ (texts in tables that are translated where they are shown).
set -eu
cd "$(dirname "$0")/.."

find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort >locale/.sources
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=TranslateText --keyword=Tr --keyword=N_ --keyword=CliText \
    --package-name=KRO --package-version=1.0 --no-wrap --sort-by-file --add-location=file \
    --files-from=locale/.sources --output=locale/KRO.pot
rm -f locale/.sources

for po in locale/*.po; do
    msgmerge --quiet --update --backup=none --no-wrap --no-fuzzy-matching "$po" locale/KRO.pot
    printf '%s: %s\n' "$po" "$(msgfmt --statistics --check-format -o /dev/null "$po" 2>&1)"
done

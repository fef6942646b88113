# The spreadsheet export opened by LibreOffice Calc (headless conversion to CSV), compared cell by
# cell with kro-cli dump. Skipped (exit 77) where LibreOffice is not installed; scripts/install-deps.sh
# installs it.
find_program(KRO_SOFFICE NAMES soffice libreoffice)
add_test(NAME e2e_export_libreoffice
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/export_libreoffice.sh $<TARGET_FILE:kro-cli>
          "${KRO_SOFFICE}" ${CMAKE_BINARY_DIR}/test-tmp ${CMAKE_CURRENT_LIST_DIR}/../fixtures)
set_tests_properties(e2e_export_libreoffice PROPERTIES
  SKIP_RETURN_CODE 77
  TIMEOUT 600
  LABELS e2e)

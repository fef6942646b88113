# Installation and the Debian package.
#
# An installed station keeps the executables in bin, what it ships in share/kro (catalogues, report
# template, manual; found through GetShareDir), and each user's settings, log and recordings in the
# user's data folder (GetAppDir). `cpack -G DEB` in a build folder makes the package kro_VERSION_ARCH.deb.
include(GNUInstallDirs)
set(KRO_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/kro)

foreach(exe kro kro-cli kro-sim)
  if(TARGET ${exe})
    install(TARGETS ${exe} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The catalogues are compiled into the build's application folder.
install(DIRECTORY ${KRO_APP_DIR}/locale DESTINATION ${KRO_SHARE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/RptTemplate.krt DESTINATION ${KRO_SHARE_DIR})
if(EXISTS ${PROJECT_SOURCE_DIR}/resources/manual)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/manual/ DESTINATION ${KRO_SHARE_DIR})
endif()

# Desktop integration: the entry, the MIME type of history files (a double click opens them in the
# station), the icon in the sizes desktops ask for.
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/kro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/kro-nhd.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/kro-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kro.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/kro.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages and the example unit for headless recording as a service.
install(FILES ${PROJECT_SOURCE_DIR}/resources/man/kro.1 ${PROJECT_SOURCE_DIR}/resources/man/kro-cli.1
              ${PROJECT_SOURCE_DIR}/resources/man/kro-sim.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/kro-record@.service
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kro/examples)

set(CPACK_PACKAGE_NAME kro)
set(CPACK_PACKAGE_VENDOR "KRO station developers")
set(CPACK_PACKAGE_CONTACT "KRO station developers <kro@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Station for paperless recorders: acquisition, download and analysis")
set(CPACK_PACKAGE_DESCRIPTION "The KRO station acquires live values from paperless recorders over \
Modbus RTU and Modbus TCP and records them into history files (.NHD), downloads the history files kept \
in a recorder, and opens history files for analysis: trend curves, data grid, polar chart, statistics, \
export and printing. Includes kro-cli (headless commands, recording as a service) and kro-sim (a \
recorder simulator).")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries come from the executables; the window system plugins Qt loads at run time do not.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Qt's own dialogs in the station's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)

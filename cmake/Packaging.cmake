# Install rules and the Debian package. `cmake --install build --prefix P`
# puts the program and the tool into P/bin, its desktop entry, icon and
# licence texts under P/share; the program writes nothing under P (its data
# lives in the XDG folders). `cpack -G DEB` in the build folder makes
# brevano_<version>_<arch>.deb with the dependencies read from the
# binaries by dpkg-shlibdeps.
include(GNUInstallDirs)

install(TARGETS brevano brevano-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The desktop entry names the installed program; the prefix is known only
# when installing (--prefix, or the package's /usr).
install(CODE "set(BREVANO_DESKTOP_IN \"${PROJECT_SOURCE_DIR}/packaging/brevano.desktop.in\")
  set(BREVANO_DESKTOP_DIR \"${PROJECT_BINARY_DIR}/packaging\")
  set(BREVANO_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(BREVANO_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/packaging/desktop_entry.cmake)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/brevano.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The licence texts: the program's own and that of the Korean faces compiled
# into it, taken from the fonts-nanum package the faces come from.
set(brevano_copyright ${PROJECT_BINARY_DIR}/packaging/copyright)
file(READ ${PROJECT_SOURCE_DIR}/packaging/copyright.in brevano_copyright_text)
if(EXISTS /usr/share/doc/fonts-nanum/copyright)
  file(READ /usr/share/doc/fonts-nanum/copyright nanum_copyright)
  string(APPEND brevano_copyright_text
         "\nThe Korean faces compiled into both (the Nanum fonts) come from Debian's\n"
         "fonts-nanum package, whose copyright file follows.\n\n${nanum_copyright}")
endif()
file(WRITE ${brevano_copyright} "${brevano_copyright_text}")
install(FILES ${brevano_copyright} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/brevano)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brevano)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Brevano")
set(CPACK_PACKAGE_CONTACT "Brevano developers <brevano@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor for photo products ordered from an online print shop")
set(CPACK_PACKAGE_DESCRIPTION
    "Brevano shows the print shop's pages, fills a downloaded design (photo book, calendar,\n"
    "board, prints, identity photos) with photos, text and clip art, and saves page images\n"
    "or uploads the design to the shop. Start it with: brevano --server http://SHOP")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The faces the text substitution table points at are found through
# fontconfig, not linked.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, fonts-nanum, fonts-noto-cjk")
include(CPack)

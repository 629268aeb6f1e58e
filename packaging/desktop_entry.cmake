# Run by `cmake --install`: writes the desktop entry with the installed
# program's path in Exec and installs it.
set(exe "${CMAKE_INSTALL_PREFIX}/${BREVANO_BINDIR}/brevano")
if(exe MATCHES "[\"`$\\\\]")
  message(FATAL_ERROR "the desktop entry cannot name ${exe}: choose a prefix without \", `, $ or \\")
endif()
# Other reserved characters are kept inside double quotes.
if(exe MATCHES "[ \t'<>~|&;*?#()]")
  set(exe "\"${exe}\"")
endif()
file(READ "${BREVANO_DESKTOP_IN}" entry)
string(REPLACE "@BREVANO_EXEC@" "${exe}" entry "${entry}")
# One folder for each destination, so that installs into several at once
# (a package build beside a plain install) do not share the file.
string(MD5 destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(written "${BREVANO_DESKTOP_DIR}/${destination}/brevano.desktop")
file(WRITE "${written}" "${entry}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${BREVANO_DATADIR}/applications" TYPE FILE FILES "${written}")
file(REMOVE_RECURSE "${BREVANO_DESKTOP_DIR}/${destination}")

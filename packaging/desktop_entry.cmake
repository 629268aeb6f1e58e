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
file(WRITE "${BREVANO_DESKTOP_OUT}" "${entry}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${BREVANO_DATADIR}/applications" TYPE FILE
     FILES "${BREVANO_DESKTOP_OUT}")

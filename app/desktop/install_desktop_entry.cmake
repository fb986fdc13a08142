# Install step: writes the application entry with the installed executable's full path, then
# refreshes the desktop's caches of the prefix (file types, entries by type, icons) so that the
# desktop knows Tavlen at once. A staged install (DESTDIR) leaves the caches to the packager.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(exec "${prefix}/${TAVLEN_BINDIR}/tavlen")
# "%" would start a field code. A path with characters the entry's Exec key reserves is quoted,
# with the four that stay special inside quotes escaped.
string(REPLACE "%" "%%" exec "${exec}")
if(exec MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
  set(exec "\"${exec}\"")
  # The desktop entry format reads a backslash itself once more before the Exec rules apply.
  string(REPLACE "\\" "\\\\" exec "${exec}")
endif()
file(READ "${TAVLEN_DESKTOP_TEMPLATE}" entry)
string(REPLACE "@TAVLEN_EXEC@" "${exec}" entry "${entry}")
set(target "$ENV{DESTDIR}${prefix}/${TAVLEN_DATADIR}/applications/tavlen.desktop")
message(STATUS "Installing: ${target}")
file(WRITE "${target}" "${entry}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")

if("$ENV{DESTDIR}" STREQUAL "")
  set(data "${prefix}/${TAVLEN_DATADIR}")
  find_program(update_mime update-mime-database)
  find_program(update_desktop update-desktop-database)
  find_program(update_icons gtk-update-icon-cache)
  if(update_mime)
    execute_process(COMMAND "${update_mime}" "${data}/mime")
  endif()
  if(update_desktop)
    execute_process(COMMAND "${update_desktop}" "${data}/applications")
  endif()
  if(update_icons AND EXISTS "${data}/icons/hicolor/index.theme")
    execute_process(COMMAND "${update_icons}" --quiet "${data}/icons/hicolor")
  endif()
endif()

# Run by `cmake --install`: makes each program's menu entry (<program>.desktop.in, installed as
# <program in lower case>.desktop) name the command by its installed path.
foreach(dir BINDIR DATADIR)
  set(${dir} "${QE_DESKTOP_${dir}}")
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()
# A desktop entry's text escapes each \ (TryExec); its command line also puts a path with
# characters it treats specially in double quotes, inside which ", `, $ and \ are escaped (Exec).
string(REPLACE "\\" "\\\\" QE_BINDIR "${BINDIR}")
set(entries)
foreach(template IN LISTS QE_DESKTOP_ENTRIES)
  get_filename_component(QE_PROGRAM "${template}" NAME)
  string(REGEX REPLACE "\\.desktop\\.in$" "" QE_PROGRAM "${QE_PROGRAM}")
  string(TOLOWER "${QE_PROGRAM}" QE_DESKTOP_NAME)
  # A % in a command line is written %%, as it starts a field code.
  string(REPLACE "%" "%%" command "${BINDIR}/${QE_PROGRAM}")
  if(command MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" command "${command}")
    set(command "\"${command}\"")
  endif()
  string(REPLACE "\\" "\\\\" QE_EXEC "${command}")
  configure_file("${template}" "${QE_DESKTOP_WORKDIR}/${QE_DESKTOP_NAME}.desktop" @ONLY)
  list(APPEND entries "${QE_DESKTOP_WORKDIR}/${QE_DESKTOP_NAME}.desktop")
endforeach()
file(INSTALL DESTINATION "${DATADIR}/applications" TYPE FILE FILES ${entries})

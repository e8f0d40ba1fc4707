# Helpers shared by every folder's CMakeLists.txt.

# Adds each listed folder that has a CMakeLists.txt.
function(qe_add_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt.
function(qe_add_all_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# qe_library(<target> [DEPS <libs...>]): a static library (shared with QE_SHARED_LIBS) of every
# .cpp/.h in the folder.
# Includes are written from the project root ("common/strings.h").
function(qe_library name)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  set_property(GLOBAL APPEND PROPERTY QE_LIBRARIES ${name})
  file(GLOB cpps CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT cpps AND NOT A_SOURCES)
    # A folder whose code has not landed yet: keep the target so that dependents configure.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${A_DEPS})
    return()
  endif()
  if(QE_SHARED_LIBS)
    add_library(${name} SHARED ${srcs} ${A_SOURCES})
  else()
    add_library(${name} STATIC ${srcs} ${A_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# qe_program(<target> SOURCES ... DEPS ...): a GUI program built into <root>/Programm/, installed
# into the installed tree's Programm/ with a command of its name in <prefix>/bin.
function(qe_program name)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${QE_ROOT_DIR}/Programm")
  install(TARGETS ${name} RUNTIME DESTINATION "${QE_INSTALL_ROOT}/Programm")
  if(QE_SHARED_LIBS)
    set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
  endif()
  # The command is a relative link: the program follows it to its own file and finds its root from
  # there, wherever the prefix is.
  set(link "${CMAKE_BINARY_DIR}/install-commands/${name}")
  qe_install_path(bin "${CMAKE_INSTALL_BINDIR}")
  qe_install_path(root "${QE_INSTALL_ROOT}")
  file(RELATIVE_PATH target "${bin}" "${root}/Programm/${name}")
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/install-commands")
  file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
  install(FILES "${link}" DESTINATION "${CMAKE_INSTALL_BINDIR}")
endfunction()

# qe_install_path(<var> <dir>): dir as an absolute path, a relative one taken below a stand-in
# prefix (for relative paths between installed folders, which do not depend on the prefix).
function(qe_install_path var dir)
  if(IS_ABSOLUTE "${dir}")
    set(${var} "${dir}" PARENT_SCOPE)
  else()
    set(${var} "/prefix/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# With QE_SHARED_LIBS the programs need the folders' libraries: they go into the installed tree's
# lib/, where the programs and the libraries themselves look for them. Called at the end of the
# project, when every library is known.
function(qe_install_shared_libraries)
  if(NOT QE_SHARED_LIBS)
    return()
  endif()
  get_property(libraries GLOBAL PROPERTY QE_LIBRARIES)
  set(shared)
  foreach(library ${libraries})
    get_target_property(type ${library} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      list(APPEND shared ${library})
    endif()
  endforeach()
  set_target_properties(${shared} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${shared} LIBRARY DESTINATION "${QE_INSTALL_ROOT}/lib")
endfunction()

# qe_test(<name> [DEPS <libs...>] [SOURCES ...]): one GoogleTest program of every .cpp in the
# folder (or the given sources), run by ctest as one test.
function(qe_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "DEPS;SOURCES" ${ARGN})
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  endif()
  qe_test_program(${name} SOURCES ${srcs} DEPS ${A_DEPS})
  qe_add_test(${name} ${name} "${A_TIMEOUT}")
endfunction()

# qe_test_each(DEPS <libs...> [NEEDS <targets...>] [TIMEOUT <s>]): one test program of all the
# *_test.cpp in the folder, tests_<folder path>, and one ctest entry per file,
# test_<folder path>_<stem>, that runs the tests of that file in a process of its own (see
# tests/testmain.cpp). A program per folder rather than per file: the files of a folder link the
# same libraries, and 150 links and moc runs took a large part of the build. NEEDS names targets
# whose output the tests read (the Params workbooks, the error image).
function(qe_test_each)
  cmake_parse_arguments(A "" "TIMEOUT" "DEPS;NEEDS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  if(NOT tests)
    return()
  endif()
  # The folder's other files are the tests' fixtures, compiled once for all of its tests.
  file(GLOB fixtures CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h" "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" "_" prefix "${rel}")
  set(program tests_${prefix})
  list(REMOVE_ITEM fixtures ${tests})
  qe_test_program(${program} SOURCES ${tests} ${fixtures} DEPS ${A_DEPS})
  foreach(needed ${A_NEEDS})
    if(TARGET ${needed})
      add_dependencies(${program} ${needed})
    endif()
  endforeach()
  foreach(t ${tests})
    get_filename_component(file "${t}" NAME)
    get_filename_component(stem "${t}" NAME_WE)
    string(REGEX REPLACE "_test$" "" stem "${stem}")
    qe_add_test(test_${prefix}_${stem} ${program} "${A_TIMEOUT}" --qe_test_file=${file})
  endforeach()
endfunction()

# qe_test_pch(<target>): the test program's files start from the precompiled header of
# qe_test_main (GoogleTest), and are compiled in unity batches when QE_UNITY is on. Files that
# include glib's headers (through libgsf) go without either: glib uses the word "signals", which Qt
# defines as a macro, so they include glib before any Qt header.
function(qe_test_pch target)
  if(QE_PCH)
    target_precompile_headers(${target} REUSE_FROM qe_test_main)
  endif()
  get_target_property(srcs ${target} SOURCES)
  foreach(src ${srcs})
    if(src MATCHES "\\.cpp$")
      if(NOT IS_ABSOLUTE "${src}")
        set(src "${CMAKE_CURRENT_SOURCE_DIR}/${src}")
      endif()
      file(STRINGS "${src}" glib REGEX "^#include <(gsf|glib|gio)[/.]" LIMIT_COUNT 1)
      if(glib)
        set_source_files_properties("${src}" TARGET_DIRECTORY ${target} PROPERTIES
          SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()

# The program of qe_test and qe_test_each.
function(qe_test_program name)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} qe_test_main)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  target_compile_definitions(${name} PRIVATE
    QE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    QE_ROOT_DIR="${QE_ROOT_DIR}"
    QE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  target_compile_options(${name} PRIVATE ${QE_TEST_OPTIMIZE})
  if(QE_UNITY)
    # In a unity batch a test file is included, and GCC takes the fixtures in its anonymous namespace
    # for a header's types that other files could not share.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  qe_test_pch(${name})
endfunction()

# qe_add_test(<test> <program> <timeout or ""> [args...]): a ctest entry under the offscreen platform,
# run in the program's source folder's build folder; 600 s unless given.
function(qe_add_test test program timeout)
  add_test(NAME ${test} COMMAND ${program} ${ARGN} WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  if(NOT timeout)
    set(timeout 600)
  endif()
  set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# Turns AUTOMOC off for every target below <dir> whose files declare no Q_OBJECT, Q_GADGET or
# Q_NAMESPACE: moc's scan and the compile of its (empty) output cost a few seconds a target, and
# most targets, the test programs among them, have nothing for moc.
function(qe_automoc_where_needed dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(automoc ${target} AUTOMOC)
    get_target_property(type ${target} TYPE)
    if(NOT automoc OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(srcs ${target} SOURCES)
    get_target_property(srcdir ${target} SOURCE_DIR)
    set(needed OFF)
    foreach(src ${srcs})
      if(NOT IS_ABSOLUTE "${src}")
        set(src "${srcdir}/${src}")
      endif()
      if(src MATCHES "\\.(h|cpp)$" AND EXISTS "${src}")
        file(STRINGS "${src}" hit REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
        if(hit)
          set(needed ON)
          break()
        endif()
      endif()
    endforeach()
    if(NOT needed)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    qe_automoc_where_needed("${sub}")
  endforeach()
endfunction()

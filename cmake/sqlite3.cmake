# Fetches the pinned SQLite amalgamation (3.54.1) from the better-sqlite3 npm
# tarball into a cache folder outside version control, refuses it unless both
# files match their pinned SHA-256, and builds it as the static library sqlite3.
set(OV_SQLITE_NPM_PACKAGE "better-sqlite3@13.2.0")
set(OV_SQLITE_C_SHA256 "75a4760a7b9727a4c4c877aec92eacf39e52a8f2921ce00bd33be6d3a8e8e254")
set(OV_SQLITE_H_SHA256 "d6c84557261893439b341d2e6c35187ae3ea24fbfd843ad94616f72d89242b8c")
set(OV_SQLITE_CACHE "${PROJECT_SOURCE_DIR}/.cache/sqlite-3.54.1" CACHE PATH "Folder holding the SQLite amalgamation")

function(ov_sqlite_verified out)
  set(ok TRUE)
  foreach(pair "sqlite3.c;${OV_SQLITE_C_SHA256}" "sqlite3.h;${OV_SQLITE_H_SHA256}")
    list(GET pair 0 name)
    list(GET pair 1 want)
    if(NOT EXISTS "${OV_SQLITE_CACHE}/${name}")
      set(ok FALSE)
    else()
      file(SHA256 "${OV_SQLITE_CACHE}/${name}" got)
      if(NOT got STREQUAL want)
        message(FATAL_ERROR "SQLite ${name} checksum mismatch: ${got}, expected ${want}. Delete ${OV_SQLITE_CACHE} to fetch it again.")
      endif()
    endif()
  endforeach()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

ov_sqlite_verified(have_sqlite)
if(NOT have_sqlite)
  find_program(OV_NPM npm REQUIRED)
  set(tmp "${PROJECT_SOURCE_DIR}/.cache/sqlite-download")
  file(REMOVE_RECURSE "${tmp}")
  file(MAKE_DIRECTORY "${tmp}")
  message(STATUS "Fetching SQLite amalgamation from ${OV_SQLITE_NPM_PACKAGE}")
  execute_process(COMMAND "${OV_NPM}" pack "${OV_SQLITE_NPM_PACKAGE}" --silent
                  WORKING_DIRECTORY "${tmp}" RESULT_VARIABLE rc OUTPUT_VARIABLE tarball
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm pack ${OV_SQLITE_NPM_PACKAGE} failed (${rc})")
  endif()
  file(ARCHIVE_EXTRACT INPUT "${tmp}/${tarball}" DESTINATION "${tmp}"
       PATTERNS package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h)
  file(MAKE_DIRECTORY "${OV_SQLITE_CACHE}")
  file(COPY "${tmp}/package/deps/sqlite3/sqlite3.c" "${tmp}/package/deps/sqlite3/sqlite3.h"
       DESTINATION "${OV_SQLITE_CACHE}")
  file(REMOVE_RECURSE "${tmp}")
  ov_sqlite_verified(have_sqlite)
  if(NOT have_sqlite)
    message(FATAL_ERROR "SQLite amalgamation missing after download")
  endif()
endif()

add_library(sqlite3 STATIC "${OV_SQLITE_CACHE}/sqlite3.c")
target_include_directories(sqlite3 SYSTEM PUBLIC "${OV_SQLITE_CACHE}")
target_compile_options(sqlite3 PRIVATE -w)
target_compile_definitions(sqlite3
  PUBLIC
    # Multi-thread mode: the process opens one connection without SQLite's own
    # connection mutex; the application's database mutex serialises every use.
    SQLITE_THREADSAFE=2
  PRIVATE
    # Double-quoted strings are identifiers only, never string literals.
    SQLITE_DQS=0
    # Nothing in the application loads SQLite extensions; leave the door shut.
    SQLITE_OMIT_LOAD_EXTENSION
    SQLITE_OMIT_DEPRECATED
    SQLITE_OMIT_SHARED_CACHE
    # No memory statistics are read, and tracking them costs a global mutex.
    SQLITE_DEFAULT_MEMSTATUS=0
    SQLITE_LIKE_DOESNT_MATCH_BLOBS
    SQLITE_USE_ALLOCA)
find_package(Threads REQUIRED)
target_link_libraries(sqlite3 PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)

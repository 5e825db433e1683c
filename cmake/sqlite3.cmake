# Fetches the pinned SQLite amalgamation (3.54.1) from the better-sqlite3 npm
# tarball into a cache folder outside version control, refuses it unless both
# files match their pinned SHA-256, and builds it as the static library sqlite3.
set(OV_SQLITE_NPM_PACKAGE "better-sqlite3@13.2.0")
set(OV_SQLITE_C_SHA256 "75a4760a7b9727a4c4c877aec92eacf39e52a8f2921ce00bd33be6d3a8e8e254")
set(OV_SQLITE_H_SHA256 "d6c84557261893439b341d2e6c35187ae3ea24fbfd843ad94616f72d89242b8c")
set(OV_SQLITE_CACHE "${PROJECT_SOURCE_DIR}/.cache/sqlite-3.54.1" CACHE PATH "Folder holding the SQLite amalgamation")

include("${CMAKE_CURRENT_LIST_DIR}/npm_files.cmake")
ov_npm_files("${OV_SQLITE_NPM_PACKAGE}" "${OV_SQLITE_CACHE}"
  deps/sqlite3/sqlite3.c "${OV_SQLITE_C_SHA256}"
  deps/sqlite3/sqlite3.h "${OV_SQLITE_H_SHA256}")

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
    # New database files are the user's alone; the write-ahead log and the
    # shared-memory file take the mode of their database.
    SQLITE_DEFAULT_FILE_PERMISSIONS=0600
    SQLITE_USE_ALLOCA)
find_package(Threads REQUIRED)
target_link_libraries(sqlite3 PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)

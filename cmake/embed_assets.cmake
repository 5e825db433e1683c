# Turns the front end's build output folder into one C++ source at build
# time, so that the executable carries every file and never reads one from
# disk at run time.
#
# Included from a CMakeLists.txt it defines
#   ov_embed_assets(<target> <folder>)
# which adds to <target> a generated source defining
#   std::span<const ov::EmbeddedFile> ov::embedded::frontend_files() noexcept
# with one entry per file, keyed by its path under <folder> behind a "/".
# When <folder> holds no index.html, a small placeholder page is embedded
# instead, so that the application still builds and opens a window.
# Run with `cmake -P` it does the conversion itself (-DOV_ASSETS_DIR=...,
# -DOV_ASSETS_OUT=...).

if(CMAKE_SCRIPT_MODE_FILE)
  string(REPEAT "[0-9a-f][0-9a-f]" 16 sixteen)
  set(arrays "")
  set(entries "")
  set(index 0)

  macro(ov_add_asset key hex)
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    # Sixteen bytes to a line; hex escapes keep every byte exact.
    string(REGEX REPLACE "(${sixteen})" "\\1\"\n\"" body "${hex}")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" body "${body}")
    string(APPEND arrays "constexpr char kFile${index}[] =\n\"${body}\";\n\n")
    string(APPEND entries "    {\"${key}\", {kFile${index}, ${size}}},\n")
    math(EXPR index "${index} + 1")
  endmacro()

  set(files "")
  if(EXISTS "${OV_ASSETS_DIR}/index.html")
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${OV_ASSETS_DIR}" "${OV_ASSETS_DIR}/*")
    list(SORT files)
  endif()
  foreach(rel IN LISTS files)
    file(READ "${OV_ASSETS_DIR}/${rel}" hex HEX)
    ov_add_asset("/${rel}" "${hex}")
  endforeach()
  if(NOT files)
    set(placeholder "<!doctype html>\n<html lang=\"tr\">\n<head><meta charset=\"UTF-8\"><title>Orvanta</title></head>\n<body><div id=\"root\"><p>Ön yüz derlenmemiş: scripts/frontend ile derleyip uygulamayı yeniden derleyin.</p></div></body>\n</html>\n")
    string(HEX "${placeholder}" hex)
    string(TOLOWER "${hex}" hex)
    ov_add_asset("/index.html" "${hex}")
  endif()

  file(WRITE "${OV_ASSETS_OUT}.tmp"
    "// Generated from ${OV_ASSETS_DIR} by cmake/embed_assets.cmake; rebuild the front end instead of editing.\n"
    "#include \"shell/assets.h\"\n\n"
    "namespace ov::embedded {\n"
    "namespace {\n\n"
    "${arrays}"
    "constexpr EmbeddedFile kFiles[] = {\n${entries}};\n\n"
    "}  // namespace\n\n"
    "std::span<const EmbeddedFile> frontend_files() noexcept { return kFiles; }\n\n"
    "}  // namespace ov::embedded\n")
  file(COPY_FILE "${OV_ASSETS_OUT}.tmp" "${OV_ASSETS_OUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OV_ASSETS_OUT}.tmp")
  return()
endif()

set(OV_EMBED_ASSETS_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(ov_embed_assets target folder)
  get_filename_component(dir "${folder}" ABSOLUTE)
  # CONFIGURE_DEPENDS re-globs at every build, so a new front-end build with
  # new hashed file names re-embeds without a manual re-configure.
  file(GLOB_RECURSE inputs LIST_DIRECTORIES false CONFIGURE_DEPENDS "${dir}/*")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/frontend_assets.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -DOV_ASSETS_DIR=${dir} -DOV_ASSETS_OUT=${out} -P "${OV_EMBED_ASSETS_SCRIPT}"
    DEPENDS ${inputs} "${OV_EMBED_ASSETS_SCRIPT}"
    COMMENT "Embedding the front end from ${folder}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()

# Turns a text file into a C++ source at build time, so that the executable
# carries the text and never reads it from disk at run time.
#
# Included from a CMakeLists.txt it defines
#   ov_embed_text(<target> <symbol> <file>)
# which adds to <target> a generated source defining
#   std::string_view ov::embedded::<symbol>() noexcept
# returning the file's bytes unchanged. Run with `cmake -P` it does the
# conversion itself (-DOV_EMBED_IN=..., -DOV_EMBED_OUT=..., -DOV_EMBED_SYMBOL=...).

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${OV_EMBED_IN}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # Sixteen bytes to a line keeps the generated file readable in a diff.
  string(REPEAT "[0-9a-f][0-9a-f]" 16 sixteen)
  string(REGEX REPLACE "(${sixteen})" "\\1\"\n\"" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" bytes "${hex}")
  file(WRITE "${OV_EMBED_OUT}.tmp"
    "// Generated from ${OV_EMBED_IN} by cmake/embed_text.cmake; edit the source file instead.\n"
    "#include <string_view>\n\n"
    "namespace ov::embedded {\n"
    "namespace {\n"
    "// Hex escapes keep every byte exact, whatever the text holds.\n"
    "constexpr char kBytes[] =\n\"${bytes}\";\n"
    "}  // namespace\n\n"
    "// The text without the literal's closing zero.\n"
    "std::string_view ${OV_EMBED_SYMBOL}() noexcept { return {kBytes, ${size}}; }\n\n"
    "}  // namespace ov::embedded\n")
  # Only a changed text touches the output, so unchanged sources are not rebuilt.
  file(COPY_FILE "${OV_EMBED_OUT}.tmp" "${OV_EMBED_OUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OV_EMBED_OUT}.tmp")
  return()
endif()

set(OV_EMBED_TEXT_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(ov_embed_text target symbol file)
  get_filename_component(in "${file}" ABSOLUTE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -DOV_EMBED_IN=${in} -DOV_EMBED_OUT=${out} -DOV_EMBED_SYMBOL=${symbol}
            -P "${OV_EMBED_TEXT_SCRIPT}"
    DEPENDS "${in}" "${OV_EMBED_TEXT_SCRIPT}"
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()

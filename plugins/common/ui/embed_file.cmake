# Turns a binary file into a C++ source with its bytes as a read-only array, so the fonts ship
# inside the plug-in and nothing is read from disk at run time.
# Run as: cmake -DINPUT=<file> -DOUTPUT=<cpp> -DFUNCTION=<accessor name> -P embed_file.cmake
if(NOT INPUT OR NOT OUTPUT OR NOT FUNCTION)
  message(FATAL_ERROR "embed_file.cmake needs INPUT, OUTPUT and FUNCTION")
endif()

file(READ "${INPUT}" hex HEX)
file(SIZE "${INPUT}" size)
string(REPEAT "[0-9a-f][0-9a-f]" 16 row)
string(REGEX REPLACE "(${row})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(name "${INPUT}" NAME)

file(WRITE "${OUTPUT}.tmp" "// Generated at build time from ${name}; do not edit.
#include \"ui/embedded_fonts.h\"

namespace {
alignas(4) const unsigned char bytes[${size}] = {
${bytes}
};
} // namespace

namespace ui::embedded_fonts {
std::span<const unsigned char> ${FUNCTION}() { return {bytes, sizeof(bytes)}; }
} // namespace ui::embedded_fonts
")
# Only touch the output when it changed, so an unchanged font does not recompile.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

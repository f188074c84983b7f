# Build-time script: writes one file's bytes, unchanged, as a C++ function returning them.
#
#   cmake -DINPUT=<file> -DOUTPUT=<.cpp> -DHEADER=<include path> -DFUNCTION=<qualified name>
#         [-DEXPECTED_SIZE=<bytes>] -P EmbedBlob.cmake
#
# FUNCTION is declared in HEADER as `std::span<const std::uint8_t> FUNCTION();`. EXPECTED_SIZE turns a
# file of the wrong size into a build error instead of a wrong picture at run time.

cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/ByteArray.cmake")

foreach(var INPUT OUTPUT HEADER FUNCTION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "EmbedBlob.cmake: -D${var}= is required")
  endif()
endforeach()

vellumo_bytes_as_cxx("${INPUT}" bytes size)
if(DEFINED EXPECTED_SIZE AND NOT size EQUAL EXPECTED_SIZE)
  message(FATAL_ERROR "${INPUT} holds ${size} bytes, ${EXPECTED_SIZE} expected")
endif()

vellumo_write_if_changed("${OUTPUT}" "// Written by the build from ${INPUT}; edit that file, not this one.

#include <cstdint>
#include <span>

#include \"${HEADER}\"

namespace {

constexpr std::uint8_t kBytes[] = {
${bytes}
};

}  // namespace

std::span<const std::uint8_t> ${FUNCTION}() { return kBytes; }
")

# Build-time script: compresses every front-end file with the brotli command-line tool and writes the
# built-in asset table as a C++ source.
#
#   cmake -DBROTLI=<brotli> -DSOURCE_DIR=<front-end dir> -DFILES=<a|b/c|...> -DWORK_DIR=<dir>
#         -DOUTPUT=<.cpp> -P EmbedAssets.cmake
#
# FILES are paths relative to SOURCE_DIR, separated by "|" (a ";" would not survive the command
# line). The table is in the order given; the caller sorts it, so that the table does not depend on
# the order in which the file system lists the directory.
# Quality 11 and --no-copy-stat make the stored bytes a function of the input alone.

cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/ByteArray.cmake")

foreach(var BROTLI SOURCE_DIR FILES WORK_DIR OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "EmbedAssets.cmake: -D${var}= is required")
  endif()
endforeach()

string(REPLACE "|" ";" files "${FILES}")
set(arrays "")
set(entries "")
set(index 0)
foreach(rel IN LISTS files)
  set(compressed "${WORK_DIR}/${rel}.br")
  get_filename_component(compressed_dir "${compressed}" DIRECTORY)
  file(MAKE_DIRECTORY "${compressed_dir}")
  execute_process(
    COMMAND "${BROTLI}" --quality=11 --force --no-copy-stat "--output=${compressed}" -- "${SOURCE_DIR}/${rel}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "brotli failed on ${SOURCE_DIR}/${rel}: ${status}")
  endif()
  vellumo_bytes_as_cxx("${compressed}" bytes size)
  string(APPEND arrays "// /${rel}: ${size} bytes stored\nconstexpr std::uint8_t kAsset${index}[] = {\n${bytes}\n};\n\n")
  string(APPEND entries "    AssetEntry{R\"vellumo(/${rel})vellumo\", kAsset${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()

vellumo_write_if_changed("${OUTPUT}" "// Written by the build from the front-end directory; edit the files there, not this one.

#include <array>
#include <cstdint>

#include \"core/config/assets.h\"

namespace vellumo::config {
namespace {

${arrays}constexpr std::array<AssetEntry, ${index}> kEntries{{
${entries}}};

}  // namespace

std::span<const AssetEntry> asset_entries() { return kEntries; }

}  // namespace vellumo::config
")

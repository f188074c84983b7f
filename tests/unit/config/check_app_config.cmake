# Runs the configure-time reader of the application configuration on the project's file with one
# member changed, as named by CASE, and writes the generated source to WORK_DIR.
#
#   cmake -DSOURCE_ROOT=<top of the tree> -DWORK_DIR=<dir> -DCASE=<name> -P check_app_config.cmake
#
# The test registering a case states what must be printed: the refusal for a bad file, or "generated"
# followed by the checks below for a good one.

cmake_minimum_required(VERSION 3.25)
include("${SOURCE_ROOT}/cmake/AppConfig.cmake")

file(READ "${SOURCE_ROOT}/vellumo.conf.json" json)
set(expect "")
set(read_identity TRUE)
if(CASE STREQUAL "Unchanged")
  set(expect ".version = R\"vellumo(1.1.0)vellumo\"")
elseif(CASE STREQUAL "QuotesAndBackslashes")
  string(JSON json SET "${json}" package description "\"say \\\"hi\\\" \\\\ bye\"")
  set(expect ".description = R\"vellumo(say \"hi\" \\ bye)vellumo\"")
elseif(CASE STREQUAL "NoIcons")
  string(JSON json SET "${json}" icons "[]")
  set(expect "std::array<std::string_view, 0> kIcons")
  # The program itself needs no icon; what the desktop's icon theme needs is NoPngIcon's case.
  set(read_identity FALSE)
elseif(CASE STREQUAL "DelimiterInText")
  string(JSON json SET "${json}" package description "\"a)vellumo\\\"b\"")
elseif(CASE STREQUAL "NotJson")
  set(json "{ \"product_name\": ")
elseif(CASE STREQUAL "MissingVersion")
  string(JSON json REMOVE "${json}" version)
elseif(CASE STREQUAL "VersionNotText")
  string(JSON json SET "${json}" version "110")
elseif(CASE STREQUAL "IdentifierNotReverseDomain")
  string(JSON json SET "${json}" identifier "\"vellumo\"")
elseif(CASE STREQUAL "PackageNotObject")
  string(JSON json SET "${json}" package "\"vellumo-desktop\"")
elseif(CASE STREQUAL "UnknownSetting")
  # A setting the program has no use for is refused, not carried along unread.
  string(JSON json SET "${json}" window "{\"label\": \"main\"}")
elseif(CASE STREQUAL "UnknownPackageSetting")
  string(JSON json SET "${json}" package license "\"MIT\"")
elseif(CASE STREQUAL "MissingIcon")
  string(JSON json SET "${json}" icons 1 "\"build/icon.svg\"")
elseif(CASE STREQUAL "NoPngIcon")
  # Good for the program, which carries any icons; the desktop's icon theme needs a PNG.
  string(JSON json SET "${json}" icons "[\"build/icon.ico\"]")
elseif(CASE STREQUAL "MissingPagesDir")
  string(JSON json SET "${json}" built_in_pages "\"no-such-dir\"")
else()
  message(FATAL_ERROR "unknown case '${CASE}'")
endif()

file(WRITE "${WORK_DIR}/${CASE}.json" "${json}")
vellumo_generate_app_config(
  CONFIG "${WORK_DIR}/${CASE}.json"
  TEMPLATE "${SOURCE_ROOT}/src/core/config/config_values.cpp.in"
  OUTPUT "${WORK_DIR}/${CASE}.cpp"
  BASE_DIR "${SOURCE_ROOT}")
file(READ "${WORK_DIR}/${CASE}.cpp" generated)
string(FIND "${generated}" "${expect}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "generated source lacks: ${expect}")
endif()
# What the desktop integration and the package are named by, from the same file.
if(read_identity)
  vellumo_read_app_identity(CONFIG "${WORK_DIR}/${CASE}.json" BASE_DIR "${SOURCE_ROOT}")
  if(NOT VELLUMO_APP_ICON STREQUAL "${SOURCE_ROOT}/build/icon.png")
    message(FATAL_ERROR "the desktop's icon is '${VELLUMO_APP_ICON}', not build/icon.png")
  endif()
endif()
message(STATUS "generated")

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
if(CASE STREQUAL "Unchanged")
  set(expect ".version = R\"vellumo(1.1.0)vellumo\"")
elseif(CASE STREQUAL "CspWithSemicolons")
  string(JSON json SET "${json}" app security csp "\"default-src 'self'; img-src *\"")
  set(expect ".csp = std::optional<std::string_view>{R\"vellumo(default-src 'self'; img-src *)vellumo\"}")
elseif(CASE STREQUAL "QuotesAndBackslashes")
  string(JSON json SET "${json}" package description "\"say \\\"hi\\\" \\\\ bye\"")
  set(expect ".description = R\"vellumo(say \"hi\" \\ bye)vellumo\"")
elseif(CASE STREQUAL "NoIcons")
  string(JSON json SET "${json}" bundle icons "[]")
  set(expect "std::array<std::string_view, 0> kBundleIcons")
elseif(CASE STREQUAL "DelimiterInText")
  string(JSON json SET "${json}" package description "\"a)vellumo\\\"b\"")
elseif(CASE STREQUAL "NotJson")
  set(json "{ \"productName\": ")
elseif(CASE STREQUAL "MissingVersion")
  string(JSON json REMOVE "${json}" version)
elseif(CASE STREQUAL "VersionNotText")
  string(JSON json SET "${json}" version "110")
elseif(CASE STREQUAL "IdentifierNotReverseDomain")
  string(JSON json SET "${json}" identifier "\"vellumo\"")
elseif(CASE STREQUAL "DeclaredWindow")
  string(JSON json SET "${json}" app windows "[{\"label\": \"main\"}]")
elseif(CASE STREQUAL "Capability")
  string(JSON json SET "${json}" app security capabilities "[\"default\"]")
elseif(CASE STREQUAL "GlobalApi")
  string(JSON json SET "${json}" app withGlobalApi "true")
elseif(CASE STREQUAL "TrayIcon")
  string(JSON json SET "${json}" app trayIcon "{\"iconPath\": \"build/icon.png\"}")
elseif(CASE STREQUAL "AssetProtocol")
  string(JSON json SET "${json}" app security assetProtocol enable "true")
elseif(CASE STREQUAL "ExtraHeaders")
  string(JSON json SET "${json}" app security headers "{\"X-Frame-Options\": \"DENY\"}")
elseif(CASE STREQUAL "MissingIcon")
  string(JSON json SET "${json}" bundle icons 1 "\"build/icon.svg\"")
elseif(CASE STREQUAL "MissingFrontendDir")
  string(JSON json SET "${json}" build frontendDist "\"no-such-dir\"")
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
message(STATUS "generated")

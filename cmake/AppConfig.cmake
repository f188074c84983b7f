# Reads the application configuration file (JSON) at configure time and writes the C++ source that
# carries its values into the program. Nothing is read from the file at run time.
#
# Settings that the GTK shell cannot honour (declared windows, capabilities, a tray icon, a global
# script object, the local-file scheme, extra asset headers) stop configuration instead of being
# dropped silently: every window is made in code and pages get no channel to native code.

include_guard(GLOBAL)

# Reads the member at the JSON path ARGN of `json` into `out`, after checking that its type is one of
# `types` (a ;-list of NULL, NUMBER, STRING, BOOLEAN, ARRAY, OBJECT). A NULL value reads as the text
# "NULL"; `out_type` receives the type.
function(_vellumo_conf_get json file types out out_type)
  string(JOIN "." where ${ARGN})
  string(JSON type ERROR_VARIABLE err TYPE "${json}" ${ARGN})
  if(err)
    message(FATAL_ERROR "${file}: '${where}' is missing (${err})")
  endif()
  if(NOT type IN_LIST types)
    string(REPLACE ";" " or " wanted "${types}")
    message(FATAL_ERROR "${file}: '${where}' must be ${wanted}, not ${type}")
  endif()
  if(type STREQUAL "NULL")
    set(value "NULL")
  else()
    string(JSON value GET "${json}" ${ARGN})
  endif()
  set(${out} "${value}" PARENT_SCOPE)
  set(${out_type} "${type}" PARENT_SCOPE)
endfunction()

# A C++ raw string literal of `text`. The delimiter cannot clash with any value we accept.
function(_vellumo_cxx_literal text out)
  string(FIND "${text}" ")vellumo\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "configuration text may not contain ')vellumo\"': ${text}")
  endif()
  set(${out} "R\"vellumo(${text})vellumo\"" PARENT_SCOPE)
endfunction()

# `std::nullopt`, or the literal of the string, for a member that is a string or null.
function(_vellumo_conf_optional_text json file out)
  _vellumo_conf_get("${json}" "${file}" "STRING;NULL" value type ${ARGN})
  if(type STREQUAL "NULL")
    set(${out} "std::nullopt" PARENT_SCOPE)
  else()
    _vellumo_cxx_literal("${value}" literal)
    set(${out} "std::optional<std::string_view>{${literal}}" PARENT_SCOPE)
  endif()
endfunction()

function(_vellumo_conf_text json file out)
  _vellumo_conf_get("${json}" "${file}" "STRING" value type ${ARGN})
  _vellumo_cxx_literal("${value}" literal)
  set(${out} "${literal}" PARENT_SCOPE)
endfunction()

function(_vellumo_conf_bool json file out)
  _vellumo_conf_get("${json}" "${file}" "BOOLEAN" value type ${ARGN})
  if(value)
    set(${out} "true" PARENT_SCOPE)
  else()
    set(${out} "false" PARENT_SCOPE)
  endif()
endfunction()

# Stops configuration unless the member is null or an empty array or object.
function(_vellumo_conf_require_empty json file why)
  _vellumo_conf_get("${json}" "${file}" "NULL;ARRAY;OBJECT" value type ${ARGN})
  if(type STREQUAL "NULL")
    return()
  endif()
  string(JSON length LENGTH "${json}" ${ARGN})
  if(NOT length EQUAL 0)
    string(JOIN "." where ${ARGN})
    message(FATAL_ERROR "${file}: '${where}' must be empty: ${why}")
  endif()
endfunction()

# vellumo_generate_app_config(CONFIG <json file> TEMPLATE <.cpp.in> OUTPUT <.cpp>
#                             [BASE_DIR <dir>] [FRONTEND_DIST_VAR <variable>])
# Writes OUTPUT from TEMPLATE and makes the build re-run configuration when CONFIG changes. Paths in
# the file are relative to BASE_DIR (default: the top of the source tree). The absolute path of the
# front-end directory is returned in FRONTEND_DIST_VAR.
function(vellumo_generate_app_config)
  cmake_parse_arguments(arg "" "CONFIG;TEMPLATE;OUTPUT;BASE_DIR;FRONTEND_DIST_VAR" "" ${ARGN})
  set(file "${arg_CONFIG}")
  set(base_dir "${CMAKE_SOURCE_DIR}")
  if(arg_BASE_DIR)
    set(base_dir "${arg_BASE_DIR}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}" "${arg_TEMPLATE}")
  file(READ "${file}" json)
  string(JSON top_type ERROR_VARIABLE err TYPE "${json}")
  if(err OR NOT top_type STREQUAL "OBJECT")
    message(FATAL_ERROR "${file}: not a JSON object (${err})")
  endif()

  _vellumo_conf_text("${json}" "${file}" VELLUMO_CONF_PRODUCT_NAME productName)
  _vellumo_conf_text("${json}" "${file}" VELLUMO_CONF_VERSION version)
  _vellumo_conf_text("${json}" "${file}" VELLUMO_CONF_IDENTIFIER identifier)
  _vellumo_conf_get("${json}" "${file}" "STRING" identifier type identifier)
  if(NOT identifier MATCHES "^[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$")
    message(FATAL_ERROR "${file}: 'identifier' must be in reverse-domain form, not '${identifier}'")
  endif()
  _vellumo_conf_text("${json}" "${file}" VELLUMO_CONF_PACKAGE_NAME package packageName)
  _vellumo_conf_text("${json}" "${file}" VELLUMO_CONF_AUTHORS package authors)
  _vellumo_conf_text("${json}" "${file}" VELLUMO_CONF_DESCRIPTION package description)

  _vellumo_conf_optional_text("${json}" "${file}" VELLUMO_CONF_DEV_URL build devUrl)
  _vellumo_conf_text("${json}" "${file}" VELLUMO_CONF_FRONTEND_DIST build frontendDist)
  _vellumo_conf_get("${json}" "${file}" "STRING" frontend_dist type build frontendDist)
  get_filename_component(frontend_dir "${frontend_dist}" ABSOLUTE BASE_DIR "${base_dir}")
  if(NOT IS_DIRECTORY "${frontend_dir}")
    message(FATAL_ERROR "${file}: 'build.frontendDist' names no directory: ${frontend_dir}")
  endif()

  _vellumo_conf_require_empty("${json}" "${file}" "every window is made in code" app windows)
  _vellumo_conf_bool("${json}" "${file}" with_global_api app withGlobalApi)
  if(with_global_api)
    message(FATAL_ERROR "${file}: 'app.withGlobalApi' must be false: pages get no script API")
  endif()
  _vellumo_conf_get("${json}" "${file}" "NULL;STRING;OBJECT" ignored type app trayIcon)
  if(NOT type STREQUAL "NULL")
    message(FATAL_ERROR "${file}: 'app.trayIcon' must be null: the shell shows no tray icon")
  endif()

  _vellumo_conf_optional_text("${json}" "${file}" VELLUMO_CONF_CSP app security csp)
  _vellumo_conf_optional_text("${json}" "${file}" VELLUMO_CONF_DEV_CSP app security devCsp)
  _vellumo_conf_bool("${json}" "${file}" VELLUMO_CONF_FREEZE_PROTOTYPE app security freezePrototype)
  _vellumo_conf_bool("${json}" "${file}" asset_protocol app security assetProtocol enable)
  if(asset_protocol)
    message(FATAL_ERROR "${file}: 'app.security.assetProtocol.enable' must be false: "
                        "no scheme serves local files to pages")
  endif()
  _vellumo_conf_require_empty("${json}" "${file}" "built-in assets get no extra headers"
                              app security headers)
  _vellumo_conf_require_empty("${json}" "${file}"
                              "the shell gives pages no channel to native commands to grant"
                              app security capabilities)

  _vellumo_conf_get("${json}" "${file}" "ARRAY" ignored type bundle icons)
  string(JSON icon_count LENGTH "${json}" bundle icons)
  set(icons "")
  if(icon_count GREATER 0)
    math(EXPR last "${icon_count} - 1")
    foreach(i RANGE ${last})
      _vellumo_conf_get("${json}" "${file}" "STRING" icon type bundle icons ${i})
      if(NOT EXISTS "${base_dir}/${icon}")
        message(FATAL_ERROR "${file}: bundle icon '${icon}' does not exist")
      endif()
      _vellumo_cxx_literal("${icon}" literal)
      string(APPEND icons "    ${literal},\n")
    endforeach()
  endif()
  set(VELLUMO_CONF_BUNDLE_ICON_COUNT "${icon_count}")
  set(VELLUMO_CONF_BUNDLE_ICONS "${icons}")

  configure_file("${arg_TEMPLATE}" "${arg_OUTPUT}" @ONLY)
  if(arg_FRONTEND_DIST_VAR)
    set(${arg_FRONTEND_DIST_VAR} "${frontend_dir}" PARENT_SCOPE)
  endif()
endfunction()

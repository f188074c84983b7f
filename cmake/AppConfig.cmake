# Reads the application configuration file (JSON) at configure time: the settings this program has
# (identity, version, package information, the folder of built-in pages, icons). It writes the C++
# source that carries them into the program and tells the desktop integration what to name things.
# Nothing is read from the file at run time. A member the program does not know stops configuration:
# a misspelt or foreign setting would otherwise be dropped without a word.

include_guard(GLOBAL)

# Reads the member at the JSON path ARGN of `json` into `out`, after checking that its type is one of
# `types` (a ;-list of NULL, NUMBER, STRING, BOOLEAN, ARRAY, OBJECT); `out_type` receives the type.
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
  string(JSON value GET "${json}" ${ARGN})
  set(${out} "${value}" PARENT_SCOPE)
  set(${out_type} "${type}" PARENT_SCOPE)
endfunction()

# Stops configuration when the object at the JSON path ARGN has a member not in `known`.
function(_vellumo_conf_only json file known)
  string(JSON count LENGTH "${json}" ${ARGN})
  if(count EQUAL 0)
    return()
  endif()
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name MEMBER "${json}" ${ARGN} ${i})
    if(NOT name IN_LIST known)
      string(JOIN "." where ${ARGN} "${name}")
      string(REPLACE ";" ", " names "${known}")
      message(FATAL_ERROR "${file}: '${where}' is not a setting of this program (known: ${names})")
    endif()
  endforeach()
endfunction()

# A C++ raw string literal of `text`. The delimiter cannot clash with any value we accept.
function(_vellumo_cxx_literal text out)
  string(FIND "${text}" ")vellumo\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "configuration text may not contain ')vellumo\"': ${text}")
  endif()
  set(${out} "R\"vellumo(${text})vellumo\"" PARENT_SCOPE)
endfunction()

# Reads and checks the whole file. Sets, in the caller's scope, VELLUMO_APP_PRODUCT_NAME,
# VELLUMO_APP_ID, VELLUMO_APP_VERSION, VELLUMO_APP_PACKAGE_NAME, VELLUMO_APP_AUTHORS,
# VELLUMO_APP_DESCRIPTION, VELLUMO_APP_PAGES (as written) and VELLUMO_APP_PAGES_DIR (absolute),
# VELLUMO_APP_ICONS (as written, a ;-list) and VELLUMO_APP_ICON (the absolute path of the first PNG
# icon, or empty).
function(_vellumo_read_app_config file base_dir)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
  file(READ "${file}" json)
  string(JSON top_type ERROR_VARIABLE err TYPE "${json}")
  if(err OR NOT top_type STREQUAL "OBJECT")
    message(FATAL_ERROR "${file}: not a JSON object (${err})")
  endif()
  _vellumo_conf_only("${json}" "${file}"
                     "product_name;identifier;version;package;built_in_pages;icons")

  _vellumo_conf_get("${json}" "${file}" "STRING" product_name type product_name)
  _vellumo_conf_get("${json}" "${file}" "STRING" identifier type identifier)
  if(NOT identifier MATCHES "^[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$")
    message(FATAL_ERROR "${file}: 'identifier' must be in reverse-domain form, not '${identifier}'")
  endif()
  _vellumo_conf_get("${json}" "${file}" "STRING" version type version)

  _vellumo_conf_get("${json}" "${file}" "OBJECT" ignored type package)
  _vellumo_conf_only("${json}" "${file}" "name;authors;description" package)
  _vellumo_conf_get("${json}" "${file}" "STRING" package_name type package name)
  _vellumo_conf_get("${json}" "${file}" "STRING" authors type package authors)
  _vellumo_conf_get("${json}" "${file}" "STRING" description type package description)

  _vellumo_conf_get("${json}" "${file}" "STRING" pages type built_in_pages)
  get_filename_component(pages_dir "${pages}" ABSOLUTE BASE_DIR "${base_dir}")
  if(NOT IS_DIRECTORY "${pages_dir}")
    message(FATAL_ERROR "${file}: 'built_in_pages' names no directory: ${pages_dir}")
  endif()

  _vellumo_conf_get("${json}" "${file}" "ARRAY" ignored type icons)
  string(JSON icon_count LENGTH "${json}" icons)
  set(icons "")
  set(png "")
  if(icon_count GREATER 0)
    math(EXPR last "${icon_count} - 1")
    foreach(i RANGE ${last})
      _vellumo_conf_get("${json}" "${file}" "STRING" icon type icons ${i})
      if(NOT EXISTS "${base_dir}/${icon}")
        message(FATAL_ERROR "${file}: icon '${icon}' does not exist")
      endif()
      list(APPEND icons "${icon}")
      if(icon MATCHES "\\.png$" AND png STREQUAL "")
        set(png "${base_dir}/${icon}")
      endif()
    endforeach()
  endif()

  set(VELLUMO_APP_PRODUCT_NAME "${product_name}" PARENT_SCOPE)
  set(VELLUMO_APP_ID "${identifier}" PARENT_SCOPE)
  set(VELLUMO_APP_VERSION "${version}" PARENT_SCOPE)
  set(VELLUMO_APP_PACKAGE_NAME "${package_name}" PARENT_SCOPE)
  set(VELLUMO_APP_AUTHORS "${authors}" PARENT_SCOPE)
  set(VELLUMO_APP_DESCRIPTION "${description}" PARENT_SCOPE)
  set(VELLUMO_APP_PAGES "${pages}" PARENT_SCOPE)
  set(VELLUMO_APP_PAGES_DIR "${pages_dir}" PARENT_SCOPE)
  set(VELLUMO_APP_ICONS "${icons}" PARENT_SCOPE)
  set(VELLUMO_APP_ICON "${png}" PARENT_SCOPE)
endfunction()

# vellumo_generate_app_config(CONFIG <json file> TEMPLATE <.cpp.in> OUTPUT <.cpp>
#                             [BASE_DIR <dir>] [PAGES_DIR_VAR <variable>])
# Writes OUTPUT from TEMPLATE and makes the build re-run configuration when CONFIG changes. Paths in
# the file are relative to BASE_DIR (default: the top of the source tree). The absolute path of the
# folder of built-in pages is returned in PAGES_DIR_VAR.
function(vellumo_generate_app_config)
  cmake_parse_arguments(arg "" "CONFIG;TEMPLATE;OUTPUT;BASE_DIR;PAGES_DIR_VAR" "" ${ARGN})
  set(base_dir "${CMAKE_SOURCE_DIR}")
  if(arg_BASE_DIR)
    set(base_dir "${arg_BASE_DIR}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${arg_TEMPLATE}")
  _vellumo_read_app_config("${arg_CONFIG}" "${base_dir}")

  foreach(setting PRODUCT_NAME ID VERSION PACKAGE_NAME AUTHORS DESCRIPTION PAGES)
    _vellumo_cxx_literal("${VELLUMO_APP_${setting}}" VELLUMO_CONF_${setting})
  endforeach()
  list(LENGTH VELLUMO_APP_ICONS VELLUMO_CONF_ICON_COUNT)
  set(VELLUMO_CONF_ICONS "")
  foreach(icon IN LISTS VELLUMO_APP_ICONS)
    _vellumo_cxx_literal("${icon}" literal)
    string(APPEND VELLUMO_CONF_ICONS "    ${literal},\n")
  endforeach()

  configure_file("${arg_TEMPLATE}" "${arg_OUTPUT}" @ONLY)
  if(arg_PAGES_DIR_VAR)
    set(${arg_PAGES_DIR_VAR} "${VELLUMO_APP_PAGES_DIR}" PARENT_SCOPE)
  endif()
endfunction()

# vellumo_read_app_identity(CONFIG <json file> [BASE_DIR <dir>])
# Sets, in the caller's scope, what the desktop integration and the package are named by:
# VELLUMO_APP_PRODUCT_NAME, VELLUMO_APP_ID, VELLUMO_APP_VERSION, VELLUMO_APP_PACKAGE_NAME and
# VELLUMO_APP_ICON (the absolute path of the first PNG icon). Stops configuration when there is no
# PNG icon: the desktop's icon theme takes no other kind here.
function(vellumo_read_app_identity)
  cmake_parse_arguments(arg "" "CONFIG;BASE_DIR" "" ${ARGN})
  set(base_dir "${CMAKE_SOURCE_DIR}")
  if(arg_BASE_DIR)
    set(base_dir "${arg_BASE_DIR}")
  endif()
  _vellumo_read_app_config("${arg_CONFIG}" "${base_dir}")
  if(VELLUMO_APP_ICON STREQUAL "")
    message(FATAL_ERROR "${arg_CONFIG}: no PNG icon for the desktop's icon theme")
  endif()
  foreach(setting PRODUCT_NAME ID VERSION PACKAGE_NAME ICON)
    set(VELLUMO_APP_${setting} "${VELLUMO_APP_${setting}}" PARENT_SCOPE)
  endforeach()
endfunction()

# The package's licence and release history as Debian keeps them in /usr/share/doc/<package>: the
# machine-readable copyright file, made from LICENSE at the top of the tree so that the two cannot
# say different things, and the Debian changelog from data/debian-changelog, compressed as Debian
# ships it (-n keeps the build date out, so the package is the same on every build). The package
# is native (this tree carries its own packaging, and its version has no Debian revision), and a
# native package's changelog is changelog.gz: lintian warns about changelog.Debian.gz there.
# Needs VELLUMO_APP_PACKAGE_NAME, VELLUMO_APP_VERSION and VELLUMO_PACKAGE_MAINTAINER.

include_guard(GLOBAL)
include(GNUInstallDirs)

set(VELLUMO_PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${VELLUMO_APP_PACKAGE_NAME})
set(package_docs_dir ${CMAKE_BINARY_DIR}/package-docs)

# LICENSE is the MIT licence: a title line, a blank line, the copyright line, a blank line, then
# the licence text. The copyright file carries the holder and that text as Debian's "Expat".
set(license_file ${CMAKE_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license_file})
file(READ ${license_file} license)
if(NOT license MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "${license_file}: not the MIT licence with one copyright line")
endif()
set(copyright_holder "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" license_text)
# A DEP-5 field continues on lines that start with a space; an empty line there is " .".
string(REPLACE "\n" "\n " license_field "${license_text}")
string(REPLACE "\n \n" "\n .\n" license_field "${license_field}")
string(CONCAT copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${VELLUMO_APP_PACKAGE_NAME}\n"
  "Upstream-Contact: ${VELLUMO_PACKAGE_MAINTAINER}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${copyright_holder}\n"
  "License: Expat\n"
  "\n"
  "License: Expat\n"
  " ${license_field}\n")
file(CONFIGURE OUTPUT ${package_docs_dir}/copyright CONTENT "${copyright}" @ONLY)
install(FILES ${package_docs_dir}/copyright DESTINATION ${VELLUMO_PACKAGE_DOC_DIR})

# The newest entry must be the release being packaged: a version raised in vellumo.conf.json
# without an entry of its own stops configuration instead of shipping a history that ends earlier.
set(changelog_source ${CMAKE_SOURCE_DIR}/data/debian-changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog_source})
file(READ ${changelog_source} changelog)
string(REGEX MATCH "^[^\n]*" changelog_top "${changelog}")
set(changelog_expected "${VELLUMO_APP_PACKAGE_NAME} (${VELLUMO_APP_VERSION}) ")
string(FIND "${changelog_top}" "${changelog_expected}" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "${changelog_source}: the newest entry is '${changelog_top}', not one for "
                      "${VELLUMO_APP_PACKAGE_NAME} ${VELLUMO_APP_VERSION}")
endif()
find_program(GZIP_EXECUTABLE gzip REQUIRED)
add_custom_command(
  OUTPUT ${package_docs_dir}/changelog.gz
  COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${changelog_source} > ${package_docs_dir}/changelog.gz
  DEPENDS ${changelog_source}
  COMMENT "Compressing the Debian changelog")
add_custom_target(vellumo-desktop-package-docs ALL DEPENDS ${package_docs_dir}/changelog.gz)
install(FILES ${package_docs_dir}/changelog.gz DESTINATION ${VELLUMO_PACKAGE_DOC_DIR})

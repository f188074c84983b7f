# The client as a desktop application: the desktop entry and AppStream metainfo named by the
# application id, the application icon in the hicolor theme at the usual sizes (scaled from the
# configured PNG at build time), the install rules for all of it, and the Debian package.

include_guard(GLOBAL)
include(GNUInstallDirs)
include(${CMAKE_SOURCE_DIR}/cmake/AppConfig.cmake)

vellumo_read_app_identity(CONFIG ${CMAKE_SOURCE_DIR}/vellumo.conf.json)
set(VELLUMO_EXECUTABLE vellumo-desktop)
set(desktop_dir ${CMAKE_BINARY_DIR}/desktop)

configure_file(${CMAKE_SOURCE_DIR}/data/desktop-entry.in
               ${desktop_dir}/${VELLUMO_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/metainfo.xml.in
               ${desktop_dir}/${VELLUMO_APP_ID}.metainfo.xml @ONLY)

# The manual page, compressed as Debian ships them; -n keeps the build date out of the file.
configure_file(${CMAKE_SOURCE_DIR}/data/manual-page.in ${desktop_dir}/${VELLUMO_EXECUTABLE}.1 @ONLY)
find_program(GZIP_EXECUTABLE gzip REQUIRED)
add_custom_command(
  OUTPUT ${desktop_dir}/${VELLUMO_EXECUTABLE}.1.gz
  COMMAND ${GZIP_EXECUTABLE} -9 -n -f -k ${desktop_dir}/${VELLUMO_EXECUTABLE}.1
  DEPENDS ${desktop_dir}/${VELLUMO_EXECUTABLE}.1
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(vellumo-desktop-manual ALL DEPENDS ${desktop_dir}/${VELLUMO_EXECUTABLE}.1.gz)
install(FILES ${desktop_dir}/${VELLUMO_EXECUTABLE}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The sizes desktops and launchers ask the hicolor theme for.
set(VELLUMO_ICON_SIZES 16 24 32 48 64 128 256 512)
set(icon_files "")
foreach(size IN LISTS VELLUMO_ICON_SIZES)
  set(icon ${desktop_dir}/icons/hicolor/${size}x${size}/apps/${VELLUMO_APP_ID}.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${desktop_dir}/icons/hicolor/${size}x${size}/apps
    COMMAND vellumo-icon-scale ${VELLUMO_APP_ICON} ${size} ${icon}
    DEPENDS ${VELLUMO_APP_ICON} vellumo-icon-scale
    COMMENT "Application icon at ${size}x${size}"
    VERBATIM)
  list(APPEND icon_files ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(vellumo-desktop-icons ALL DEPENDS ${icon_files})

install(TARGETS vellumo-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# What the launcher in the bin folder becomes (src/bin/launcher.cpp).
install(TARGETS vellumo-desktop-client RUNTIME DESTINATION ${VELLUMO_CLIENT_DIR})
# The launcher is statically linked on purpose.
configure_file(${CMAKE_SOURCE_DIR}/data/lintian-overrides.in ${desktop_dir}/lintian-overrides @ONLY)
install(FILES ${desktop_dir}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ${VELLUMO_APP_PACKAGE_NAME})
install(FILES ${desktop_dir}/${VELLUMO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop_dir}/${VELLUMO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The Debian package. Its library dependencies come from dpkg-shlibdeps over the installed binary;
# the EGL driver is named by hand because the engine loads it at run time (without it the client
# aborts at start) and Debian's WebKitGTK only recommends it.
set(VELLUMO_PACKAGE_MAINTAINER "Vellumo desktop team <desktop@vellumo.example>"
    CACHE STRING "Maintainer field of the Debian package")
include(${CMAKE_SOURCE_DIR}/cmake/PackageDocs.cmake)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VELLUMO_APP_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${VELLUMO_APP_VERSION})
set(CPACK_PACKAGE_VENDOR ${VELLUMO_APP_PRODUCT_NAME})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client of the ${VELLUMO_APP_PRODUCT_NAME} web service")
# Debian wraps the long description at 80 columns; the lines are given as they are to appear.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "${VELLUMO_APP_PRODUCT_NAME} shows the web service's own application in a window of its own."
  "Pages of the service stay inside it, other sites open in the default browser,"
  "files offered by the service are saved into the Downloads folder, and a"
  "built-in page says when the service cannot be reached.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELLUMO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS libgl1-mesa-dri)
# Spell checking in the service's language needs its dictionary; the client checks the user's other
# languages with whatever hunspell dictionary of theirs is installed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS hunspell-de-de)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS hunspell-dictionary)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Only the client: the tests, the demo service and the build tools have no install rules.
set(CPACK_DEB_COMPONENT_INSTALL OFF)
include(CPack)

# The install tree and the Debian package.
#
# By default, an install into a prefix with the GNU layout: bin/tavrenk alone, its resources in share/tavrenk
# (Bundle finds them at ../share/tavrenk), the desktop entry, the icon in the hicolor theme, the AppStream
# metainfo, the README in share/doc/tavrenk and the man page. With TAVRENK_SELF_UPDATE_BUNDLE (the `bundle`
# preset) it is a self-updating Tavrenk.app folder instead: bin/tavrenk with its resources and README beside
# it, and the "self-update" marker. Packages for /usr never carry that marker.
#
# Builds with optimizations install the program stripped; its debug info goes to the "debug" component
# (lib/debug/.build-id/xx/yyyy.debug under the prefix: where gdb looks for a /usr install), which
# `cmake --install --component debug` and the Debian package's tavrenk-dbgsym install.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME runtime)
# Both follow SOURCE_DATE_EPOCH, so a reproducible build gets reproducible files.
string(TIMESTAMP TAVRENK_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP TAVRENK_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(TAVRENK_PACKAGE_CONTACT "Morsquel <packages@${TAVRENK_WEB_HOST}>" CACHE STRING "The Debian package's maintainer")
set(TAVRENK_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tavrenk)

set(generated ${CMAKE_BINARY_DIR}/install-files)
configure_file(resources/desktop/com.morsquel.Tavrenk.metainfo.xml.in ${generated}/com.morsquel.Tavrenk.metainfo.xml @ONLY)
configure_file(resources/desktop/tavrenk.1.in ${generated}/tavrenk.1 @ONLY)
configure_file(cmake/debian-changelog.in ${generated}/changelog @ONLY)
# Debian keeps manual pages and changelogs compressed, without a time stamp in the gzip header.
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(name tavrenk.1 changelog)
  add_custom_command(OUTPUT ${generated}/${name}.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${generated}/${name}
    DEPENDS ${generated}/${name} VERBATIM)
endforeach()
add_custom_target(tavrenk-install-files ALL DEPENDS ${generated}/tavrenk.1.gz ${generated}/changelog.gz)

if(TAVRENK_SELF_UPDATE_BUNDLE)
  install(TARGETS tavrenk RUNTIME DESTINATION bin)
  install(DIRECTORY resources/ DESTINATION bin/resources PATTERN README.md EXCLUDE PATTERN desktop EXCLUDE)
  install(FILES README.md DESTINATION bin)
  file(WRITE ${CMAKE_BINARY_DIR}/self-update "com.morsquel.Tavrenk\n")
  install(FILES ${CMAKE_BINARY_DIR}/self-update DESTINATION .)
else()
  install(TARGETS tavrenk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tavrenk
    PATTERN README.md EXCLUDE PATTERN desktop EXCLUDE)
  install(FILES resources/desktop/tavrenk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES resources/tavrenk.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(DIRECTORY ${TAVRENK_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${generated}/com.morsquel.Tavrenk.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES README.md cmake/copyright ${generated}/changelog.gz DESTINATION ${TAVRENK_DOC_DIR})
  install(FILES ${generated}/tavrenk.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# RelWithDebInfo, Release and MinSizeRel: the installed program is stripped, its debug info kept apart.
set(optimized "$<CONFIG:RelWithDebInfo,Release,MinSizeRel>")
install(CODE "
  if(\"${optimized}\" STREQUAL \"1\")
    set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/$<IF:$<BOOL:${TAVRENK_SELF_UPDATE_BUNDLE}>,bin,${CMAKE_INSTALL_BINDIR}>/tavrenk\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --strip-unneeded \"\${installed}\" COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(CODE "
  if(\"${optimized}\" STREQUAL \"1\")
    execute_process(COMMAND \"${CMAKE_READELF}\" -n \"$<TARGET_FILE:tavrenk>\" OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
    if(NOT notes MATCHES \"Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)\")
      message(FATAL_ERROR \"tavrenk has no build id: its debug info could not be found by it\")
    endif()
    set(debug \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/debug/.build-id/\${CMAKE_MATCH_1}/\${CMAKE_MATCH_2}.debug\")
    get_filename_component(folder \"\${debug}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${folder}\")
    message(STATUS \"Installing: \${debug}\")
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --only-keep-debug --compress-debug-sections
      \"$<TARGET_FILE:tavrenk>\" \"\${debug}\" COMMAND_ERROR_IS_FATAL ANY)
    file(CHMOD \"\${debug}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    # The debug package shares the program's copyright and changelog, as Debian allows for packages of one source.
    set(docs \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/doc\")
    file(MAKE_DIRECTORY \"\${docs}\")
    file(CREATE_LINK tavrenk \"\${docs}/tavrenk-dbgsym\" SYMBOLIC)
  endif()" COMPONENT debug EXCLUDE_FROM_ALL)

# cpack -G DEB: tavrenk_<version>_amd64.deb for /usr (and tavrenk-dbgsym with the debug info of an optimized
# build). A system install never updates itself; packagers also set TAVRENK_SYSTEM_INSTALL_UPDATE_NOTICES=OFF.
set(CPACK_PACKAGE_NAME tavrenk)
set(CPACK_PACKAGE_VENDOR Morsquel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TAVRENK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "favorites, clipboard history and snippets at the mouse pointer")
# The packages' extended descriptions; the summary line is the one above.
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "Tavrenk runs in the background of an X11 desktop. Holding the right mouse
button, pressing an extra mouse button or a global keyboard shortcut pops up
a small panel at the pointer with favorites, clipboard history, snippets,
websites, folders, applications, pinned files and a countdown timer. Clicking
an item opens it or pastes it into the application that stayed in front.")
set(CPACK_COMPONENT_DEBUG_DESCRIPTION "The debug info of the tavrenk program, for debuggers and crash reports.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_COMPONENTS_ALL runtime)
if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release|MinSizeRel)$")
  list(APPEND CPACK_COMPONENTS_ALL debug)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME tavrenk)
set(CPACK_DEBIAN_DEBUG_PACKAGE_NAME tavrenk-dbgsym)
set(CPACK_DEBIAN_DEBUG_PACKAGE_SECTION debug)
set(CPACK_DEBIAN_DEBUG_PACKAGE_DEPENDS "tavrenk (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${TAVRENK_WEB_HOST}/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program loads or runs without linking it: Qt's X11 platform, SVG and TIFF plugins, the sound
# plugins, xmllint, xdg-open, the window font and the trusted certificates; and the icon theme its icon is
# installed into, whose index makes the icon found by its name (the desktop notification's, the menu entry's).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, qt6-image-formats-plugins, \
gstreamer1.0-plugins-good, gstreamer1.0-pulseaudio | gstreamer1.0-pipewire, libxml2-utils, xdg-utils, \
fonts-dejavu-extra, ca-certificates, hicolor-icon-theme")
# The paused countdown's "⏸" in the tray tooltip: the DejaVu faces lack it; without Symbola that one symbol is
# missing from the tooltip and nothing else.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "fonts-symbola")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# SPDX-License-Identifier: MIT
# The Debian packages, split as a distribution splits a library:
#   liblvbridge1     component Runtime      the shared library (named after its SONAME)
#   liblvbridge-dev  component Development  what a program is built with
#   lvbridge-tools   component Tools        LvLauncher, LvSetup, lvbridge-viewer-sim
# Each carries /usr/share/doc/<package>/copyright (machine-readable) and
# changelog.gz; those, and the lintian overrides, go into the .deb only
# (EXCLUDE_FROM_ALL: the archives, which install everything at once, skip them).
set(lv_debian ${PROJECT_SOURCE_DIR}/cmake/debian)
set(lv_deb_build ${CMAKE_CURRENT_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${lv_deb_build})
execute_process(COMMAND gzip -9n -c ${lv_debian}/changelog
    OUTPUT_FILE ${lv_deb_build}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lv_debian}/changelog)

foreach(pair Runtime:liblvbridge1 Development:liblvbridge-dev Tools:lvbridge-tools)
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 component)
    list(GET pair 1 package)
    string(TOUPPER ${component} upper)
    set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
    install(FILES ${lv_debian}/copyright ${lv_deb_build}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component}
        EXCLUDE_FROM_ALL)
    if(EXISTS ${lv_debian}/${package}.lintian-overrides)
        install(FILES ${lv_debian}/${package}.lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${package}
            COMPONENT ${component} EXCLUDE_FROM_ALL)
    endif()
endforeach()
# The Wireshark dissector where Debian's Wireshark loads Lua plugins for every
# user ("Global Lua Plugins" of tshark -G folders): a link to the file in
# /usr/share/lvbridge/wireshark.
if(CMAKE_LIBRARY_ARCHITECTURE)
    set(lv_wireshark_plugins ${CMAKE_INSTALL_LIBDIR}/${CMAKE_LIBRARY_ARCHITECTURE}/wireshark/plugins)
    file(RELATIVE_PATH lv_lua_target /${lv_wireshark_plugins}
        /${CMAKE_INSTALL_DATADIR}/lvbridge/wireshark/lvbridge.lua)
    file(CREATE_LINK ${lv_lua_target} ${lv_deb_build}/lvbridge.lua SYMBOLIC)
    install(FILES ${lv_deb_build}/lvbridge.lua DESTINATION ${lv_wireshark_plugins}
        COMPONENT Tools EXCLUDE_FROM_ALL)
endif()
# The reference, registered with doc-base.
install(FILES ${lv_debian}/liblvbridge-dev.doc-base DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base
    RENAME liblvbridge-dev COMPONENT Development EXCLUDE_FROM_ALL)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE lvbridge)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# ldconfig runs through libc-bin's trigger, not from maintainer scripts of ours
# (cmake/DebianRepack.cmake drops the ones CPack writes). The symbols file
# (dpkg-gensymbols' format; tools/check-packages holds it to the library's
# exports) gives packages built against the library exact dependencies.
configure_file(${lv_debian}/liblvbridge1.symbols ${lv_deb_build}/symbols COPYONLY)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${lv_debian}/triggers ${lv_deb_build}/symbols)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
"library to drive a Lumarra3D viewer over its TCP frame protocol
LvBridge connects a program to a running Lumarra3D 3-D map viewer over a local
TCP connection, or finds the installed viewer, starts it and connects. It sends
named commands and waits for each answer; commands the viewer sends back go to
the program's callbacks on a thread of the library. It can also be the
listening side, and gives its result codes as English, Spanish or Catalan text.
.
This package contains the shared library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "liblvbridge1 (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
"development files of LvBridge, the Lumarra3D viewer bridge
LvBridge connects a program to a Lumarra3D 3-D map viewer over a local TCP
connection and exchanges commands with it.
.
This package contains the C header, the link to the shared library, the
pkg-config file and CMake package (find_package(LvBridge)), the reference of
the interface as HTML, the wire protocol and link format, and example
programs.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
# The programs load the library of liblvbridge1: dpkg-shlibdeps finds it in that
# component's staging tree (beside this one's), and the dependency is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ../Runtime/usr/${CMAKE_INSTALL_LIBDIR})
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "liblvbridge1 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS xdg-utils)
# The manual pages point at the link format and the protocol, in the reference
# that liblvbridge-dev carries.
set(CPACK_DEBIAN_TOOLS_PACKAGE_SUGGESTS liblvbridge-dev)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
"lwtp link handler, its installer and a stand-in viewer for LvBridge
Programs around LvBridge, the library that drives a Lumarra3D 3-D map viewer:
.
 * LvLauncher opens an lwtp:// link in the viewer: it starts the viewer when
   it does not run, connects and sends the scenario and camera position;
 * LvSetup registers LvLauncher as the user's desktop handler of lwtp links
   and switches on the viewer's command reader;
 * lvbridge-viewer-sim stands in for the viewer while developing and testing
   programs that use the library.
.
This package contains the three programs and their manual pages.")

# Each package's description brings its own first line (the synopsis).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackProject.cmake)
list(APPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianRepack.cmake)

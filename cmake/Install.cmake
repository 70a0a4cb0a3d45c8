# SPDX-License-Identifier: MIT
# Install rules: the SDK a caller builds against and the programs that ship.
#
#   component Runtime     the library
#   component Development the header, import library and .def (Windows), the
#                         CMake package, lvbridge.pc, the reference pages and examples
#   component Tools       LvLauncher, LvSetup and lvbridge-viewer-sim (the stand-in
#                         viewer for developing against), with their manual pages,
#                         and the Wireshark dissector
#   component Notices     the licence, for the archives (a Debian package carries it
#                         in its copyright file instead)
# The .deb packages are these components, one each (cmake/Debian.cmake); the archives
# hold them all.
include(CMakePackageConfigHelpers)

# Installing (and CPack) takes what is built; it does not build the test suite
# first. ./lv package builds the installed targets, then packs.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(LV_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/LvBridge)
set(LV_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/lvbridge)

install(TARGETS LvBridge EXPORT LvBridgeTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime
            NAMELINK_COMPONENT Development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
install(FILES ${PROJECT_SOURCE_DIR}/include/lvbridge.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)

if(WIN32)
    # The export table with its ordinals, for callers that make their own import library.
    install(FILES ${LV_SHIPPED_DEF} RENAME LvBridge.def
        DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
    install(TARGETS LvLauncher LvSetup
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Tools)
    # Written with CR LF: Notepad of older Windows shows a file of bare LF as one line.
    configure_file(${PROJECT_SOURCE_DIR}/cmake/sdk/README-Windows.txt
        ${CMAKE_CURRENT_BINARY_DIR}/README-Windows.txt @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README-Windows.txt
        DESTINATION . COMPONENT Development)
else()
    # LvSetup takes the library and LvLauncher from its own folder, and LvLauncher
    # finds the library beside itself ($ORIGIN): the three sit together in a
    # private folder, the library as a link to the one in lib/.
    set(LV_PRIVATE_DIR ${CMAKE_INSTALL_LIBEXECDIR}/lvbridge)
    install(TARGETS LvLauncher LvSetup
        RUNTIME DESTINATION ${LV_PRIVATE_DIR} COMPONENT Tools)
    file(RELATIVE_PATH lv_lib_from_private /${LV_PRIVATE_DIR} /${CMAKE_INSTALL_LIBDIR})
    set(lv_links ${CMAKE_CURRENT_BINARY_DIR}/install-links)
    file(MAKE_DIRECTORY ${lv_links})
    file(CREATE_LINK ${lv_lib_from_private}/libLvBridge.so.${PROJECT_VERSION_MAJOR}
        ${lv_links}/libLvBridge.so.${PROJECT_VERSION_MAJOR} SYMBOLIC)
    # LvSetup on the PATH; it finds its folder through the link.
    file(RELATIVE_PATH lv_private_from_bin /${CMAKE_INSTALL_BINDIR} /${LV_PRIVATE_DIR})
    file(CREATE_LINK ${lv_private_from_bin}/LvSetup ${lv_links}/LvSetup SYMBOLIC)
    install(FILES ${lv_links}/libLvBridge.so.${PROJECT_VERSION_MAJOR}
        DESTINATION ${LV_PRIVATE_DIR} COMPONENT Tools)
    install(FILES ${lv_links}/LvSetup DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Tools)
endif()

if(TARGET viewer-sim)
    # Never mistaken for the viewer: the stand-in carries the library's name.
    install(PROGRAMS $<TARGET_FILE:viewer-sim> DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME lvbridge-viewer-sim${CMAKE_EXECUTABLE_SUFFIX} COMPONENT Tools)
    # Installed as a file (renamed), so --strip passes it by: strip it here.
    set(lv_sim_file lvbridge-viewer-sim${CMAKE_EXECUTABLE_SUFFIX})
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\"
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${lv_sim_file}\"
            COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT Tools)
endif()

# find_package(LvBridge 1.0 CONFIG) -> LvBridge::LvBridge
install(EXPORT LvBridgeTargets NAMESPACE LvBridge:: DESTINATION ${LV_CMAKE_DIR}
    COMPONENT Development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/sdk/LvBridgeConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/LvBridgeConfig.cmake INSTALL_DESTINATION ${LV_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/LvBridgeConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LvBridgeConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/LvBridgeConfigVersion.cmake
    DESTINATION ${LV_CMAKE_DIR} COMPONENT Development)

# pkg-config: relocatable, the prefix is found from the file's own place.
file(RELATIVE_PATH LV_PC_PREFIX_FROM_PCDIR /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" LV_PC_PREFIX_FROM_PCDIR "${LV_PC_PREFIX_FROM_PCDIR}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/sdk/lvbridge.pc.in
    ${CMAKE_CURRENT_BINARY_DIR}/lvbridge.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lvbridge.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)

# The C# declarations of the exports, LvConnection over them, and Mono's dllmap
# for the runtime package's library name, for .NET and Mono programs.
install(FILES ${PROJECT_SOURCE_DIR}/bindings/dotnet/LvBridge.cs
    ${PROJECT_SOURCE_DIR}/bindings/dotnet/LvConnection.cs
    ${PROJECT_SOURCE_DIR}/bindings/dotnet/Lumarra3D.Bridge.dll.config
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lvbridge/dotnet COMPONENT Development)

# The reference (with the protocol and link documents as its pages) and the
# examples, beside the header that they explain. The pages hold every page they
# link to.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${LV_DOC_DIR} COMPONENT Notices)
# The sanitizer builds are tested, never packed: they make neither.
if(NOT LV_SANITIZE)
    include(${PROJECT_SOURCE_DIR}/cmake/Reference.cmake)
    if(NOT WIN32)
        include(${PROJECT_SOURCE_DIR}/cmake/ManPages.cmake)
    endif()
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${LV_DOC_DIR}/examples
    COMPONENT Development)
# The Wireshark dissector of the frame protocol, with the tools. From the archives
# users copy it into Wireshark's Lua plugins folder (docs/protocol.md says
# where); the Debian package links it into Wireshark's global one
# (cmake/Debian.cmake).
install(FILES ${PROJECT_SOURCE_DIR}/tools/wireshark/lvbridge.lua
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lvbridge/wireshark COMPONENT Tools)

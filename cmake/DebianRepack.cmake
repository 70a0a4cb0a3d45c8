# SPDX-License-Identifier: MIT
# Run by cpack after each generator (CPACK_POST_BUILD_SCRIPTS). CPack gives a
# package with a library in /usr/lib a postinst and postrm that call ldconfig;
# Debian runs ldconfig through libc-bin's trigger instead (liblvbridge1 activates
# it), so each .deb is unpacked and built again without those two scripts, and
# with a pkg-config file that names its prefix plainly.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    set(tree ${package}.tree)
    file(REMOVE_RECURSE ${tree})
    execute_process(COMMAND dpkg-deb -R ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
    # The pkg-config file of the archives finds its prefix from its own place
    # (${pcfiledir}/../..); the package's names /usr plainly, so that pkg-config
    # recognises -I/usr/include and -L/usr/lib as the system's and drops them.
    file(GLOB pcs ${tree}/usr/lib/pkgconfig/*.pc)
    foreach(pc IN LISTS pcs)
        file(READ ${pc} text)
        string(REGEX REPLACE "(^|\n)prefix=[^\n]*" "\\1prefix=/usr" text "${text}")
        file(WRITE ${pc} "${text}")
        # Its line in DEBIAN/md5sums follows.
        file(MD5 ${pc} sum)
        file(RELATIVE_PATH member ${tree} ${pc})
        file(READ ${tree}/DEBIAN/md5sums sums)
        string(REGEX REPLACE "[0-9a-f]+  ${member}\n" "${sum}  ${member}\n" sums "${sums}")
        file(WRITE ${tree}/DEBIAN/md5sums "${sums}")
    endforeach()
    execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build ${tree} ${package}
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${tree})
endforeach()

# The Debian package: `cpack --preset deb` (or `cpack -G DEB` in build/release) after the
# release build gives cubepack_<version>_<arch>.deb with everything `cmake --install` puts
# under /usr, plus the copyright file and changelog that Debian expects of a package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cubepack)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "cubepack developers")
set(CPACK_PACKAGE_CONTACT "cubepack developers <cubepack@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "count the packings of twelve polycubes into a box")
set(CPACK_PACKAGE_DESCRIPTION
    "cubepack counts the ways to pack twelve fixed polycube pieces (60 cubes in all)\n"
    "into a 3 x 4 x 5 box, each packing once with its rotated copies: 409963.\n"
    "The count is a fixed signature and the time it takes the score, so the\n"
    "programs serve as a processor benchmark: cubepack_st searches in one thread,\n"
    "cubepack_mt shares the search between two, and cubepack runs it on any number\n"
    "of workers, repeats it as a benchmark or lists the packings.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Debian wants 0755 directories whatever the umask of the machine that packs.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "cubepack developers <cubepack@example.org>")
# science rather than games: the programs count and time, nothing is played, and Debian
# keeps the programs of its games section in /usr/games rather than /usr/bin.
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# Read by the install script below, which runs inside cpack.
set(CPACK_CUBEPACK_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_CUBEPACK_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_INSTALL_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_docs.cmake)

include(CPack)

# Run by cpack while it stages the package: writes the copyright file and the compressed
# changelog into the package's documentation folder, where Debian's tools look for them.
# A plain `cmake --install` does not run it; those two files belong to the package only.
set(docdir "$ENV{DESTDIR}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_CUBEPACK_DOCDIR}")
file(MAKE_DIRECTORY "${docdir}")

file(READ "${CPACK_CUBEPACK_SOURCE_DIR}/LICENSE" licence)
file(WRITE "${docdir}/copyright"
     "cubepack ${CPACK_PACKAGE_VERSION}\n\n"
     "Packaged from the project's own sources by ${CPACK_DEBIAN_PACKAGE_MAINTAINER}.\n"
     "The whole of cubepack is under the MIT licence (also called Expat), below.\n\n"
     "The cubepack program carries three.js (Debian's libjs-three, https://threejs.org)\n"
     "and its OrbitControls, which it writes into the pages of `cubepack show --html`:\n"
     "Copyright 2010-2017 three.js authors, under the same MIT licence (Expat).\n\n"
     "${licence}")

# The Debian changelog carries one entry for the packaged version, dated as the release in
# CHANGELOG.md, which holds the changes themselves.
file(READ "${CPACK_CUBEPACK_SOURCE_DIR}/CHANGELOG.md" changes)
string(REPLACE "." "\\." version_pattern "${CPACK_PACKAGE_VERSION}")
if(NOT changes MATCHES "\n## \\[${version_pattern}\\] - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])")
    message(FATAL_ERROR
        "CHANGELOG.md has no dated entry '## [${CPACK_PACKAGE_VERSION}] - YYYY-MM-DD'")
endif()
execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_1} 00:00:00"
                OUTPUT_VARIABLE release_date OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
file(WRITE "${docdir}/changelog"
     "cubepack (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
     "  * Release ${CPACK_PACKAGE_VERSION}; CHANGELOG.md beside this file lists the changes.\n\n"
     " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${release_date}\n")
execute_process(COMMAND gzip -9nf "${docdir}/changelog" COMMAND_ERROR_IS_FATAL ANY)

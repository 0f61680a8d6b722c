# Documents installed beside the programs, and the Debian package (cpack -G DEB from a Release build).
include(GNUInstallDirs)

set(MOJISIFT_MAINTAINER "the mojisift developers <mojisift@users.noreply.invalid>"
    CACHE STRING "Maintainer named in packages (name <address>)")
# Date of the release the version names, for the Debian changelog (RFC 5322 form).
set(MOJISIFT_RELEASE_DATE "Tue, 15 Dec 2026 12:00:00 +0000")
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
set(pkg_dir ${PROJECT_BINARY_DIR}/packaging)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${doc_dir})

# Debian's doc folder also holds copyright (the licence in the machine-readable form) and the
# changelog (gzipped, reproducibly). Both are written from LICENSE and the version here.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
string(REGEX REPLACE "^MIT License\n\nCopyright \\(c\\) [^\n]*\n\n" "" license_body "${license_text}")
string(REGEX REPLACE "\n+$" "" license_body "${license_body}")
string(REPLACE "\n\n" "\n.\n" license_body "${license_body}")
string(REPLACE "\n" "\n " license_body " ${license_body}")
file(WRITE ${pkg_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: 2026 the mojisift developers
License: Expat

License: Expat
${license_body}
")
file(WRITE ${pkg_dir}/changelog
"${PROJECT_NAME} (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- ${MOJISIFT_MAINTAINER}  ${MOJISIFT_RELEASE_DATE}
")
find_program(MOJISIFT_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${pkg_dir}/changelog.gz
  COMMAND ${MOJISIFT_GZIP} -9n -c ${pkg_dir}/changelog > ${pkg_dir}/changelog.gz
  DEPENDS ${pkg_dir}/changelog VERBATIM)
add_custom_target(mojisift_changelog ALL DEPENDS ${pkg_dir}/changelog.gz)
install(FILES ${pkg_dir}/copyright ${pkg_dir}/changelog.gz DESTINATION ${doc_dir})
# Statically linked programs are deliberate (start-up time): lintian is told so.
if(MOJISIFT_LINK_STATIC)
  file(WRITE ${pkg_dir}/lintian-overrides "${PROJECT_NAME}: statically-linked-binary\n")
  install(FILES ${pkg_dir}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME ${PROJECT_NAME})
endif()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "the mojisift developers")
set(CPACK_PACKAGE_CONTACT ${MOJISIFT_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-encoding forensics and mojibake repair")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MOJISIFT_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary is the synopsis line; this is the extended description below it.
set(CPACK_PACKAGE_DESCRIPTION
"For each input string, mojisift decodes, encodes and transcodes it over 106
character encodings under every error-handling strategy and writes every
distinct result with the conversion that produced it, or ranks the results
as likely repairs of mojibake. Inputs come from arguments, files or standard
input (one per line); output is plain lines, JSON Lines or TSV, one record
set per input in input order, so it scales out under GNU parallel.
.
mojifix repairs mojibake line by line: UTF-8 read as a legacy page (once or
several times), text in one legacy page shown as another, raw legacy bytes,
partly garbled lines, and CESU-8 emoji, ranked by a cost model that leaves
clean text in any script unchanged. It also names the likely encoding of a
file.")
include(CPack)

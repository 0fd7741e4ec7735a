# Debian package: `cpack -G DEB` in the build tree makes one package holding
# everything `cmake --install` installs (libraries, header, pkg-config file,
# CMake package, message file, nrexx and its manual page), installed under
# /usr. Its dependencies come from dpkg-shlibdeps.
set(NREXX_PACKAGE_MAINTAINER "nrexx maintainers <nrexx@localhost>" CACHE STRING
  "Maintainer named in the Debian package")
set(CPACK_PACKAGE_NAME nrexx)
set(CPACK_PACKAGE_VENDOR nrexx)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "classic REXX interpreter, its host API and command")
set(CPACK_PACKAGE_DESCRIPTION
  "nrexx runs programs written in the classic REXX language. The package holds the interpreter library libnrexx, the API support library libnrexxapi (subcommand handlers, external functions, exits, macro space, queues), the header nrexx.h with pkg-config and CMake package files for host programs, the message file, and the command nrexx with its manual page.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NREXX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION interpreters)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package's own libraries satisfy the host's needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/src)
include(CPack)

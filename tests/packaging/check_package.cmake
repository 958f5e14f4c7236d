# The build's package against one check of package_checks.cmake:
#   cmake -DDIST=<package> -DCHECK=licences|glibc [-DREADELF=...] -P check_package.cmake
# A build that lays out no package (the sanitizer builds) has nothing to check: SKIP.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/package_checks.cmake")

# Ubuntu 22.04's C and C++ runtimes, the oldest the package claims to run on.
set(max_glibc 2.35)
set(max_glibcxx 3.4.30)

if(NOT EXISTS "${DIST}/installer")
  message("SKIP: no package in ${DIST} (this build lays out none)")
  return()
endif()
if(CHECK STREQUAL "licences")
  licence_problems(problems "${DIST}" /usr/share/common-licenses)
  bundled_files(files "${DIST}")
  list(LENGTH files count)
  message("${count} bundled files")
elseif(CHECK STREQUAL "glibc")
  glibc_problems(problems highest "${DIST}" "${READELF}" ${max_glibc} ${max_glibcxx})
  message("newest needed: ${highest} (allowed: GLIBC_${max_glibc} GLIBCXX_${max_glibcxx})")
else()
  message(FATAL_ERROR "CHECK must be licences or glibc")
endif()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "The package fails the ${CHECK} check:\n  ${text}")
endif()

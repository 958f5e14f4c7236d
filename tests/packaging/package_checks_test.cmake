# The package checks and the notice reader on small packages made here, each broken in one way:
#   cmake -DWORK=<scratch folder> -DREADELF=... -DRUNTIME=<fake runtime> -DPROGRAMS=<a|b|...> -P ...
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/package_checks.cmake")
string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")

set(failures)
# expect(<what> <problems> <expected problem or "">): "" means no problem at all.
function(expect what problems expected)
  if(expected STREQUAL "")
    if(problems)
      list(JOIN problems "; " text)
      set(failures ${failures} "${what}: expected no problem, got: ${text}" PARENT_SCOPE)
    endif()
  elseif(NOT expected IN_LIST problems)
    list(JOIN problems "; " text)
    set(failures ${failures} "${what}: expected '${expected}', got: ${text}" PARENT_SCOPE)
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
set(common "${WORK}/common-licenses")
file(MAKE_DIRECTORY "${common}")
foreach(name GPL-2 GPL-3 LGPL-2.1 MPL-1.1 Apache-2.0)
  file(WRITE "${common}/${name}" "The text of ${name}.\n")
endforeach()
file(CREATE_LINK GPL-3 "${common}/GPL" SYMBOLIC)

# ---- how notices write the path: <notice text> => <names found> / <names not found> ----
set(cases
  "the text can be found in `/usr/share/common-licenses/GPL-2'.=>GPL-2=>"
  "can be found in \"/usr/share/common-licenses/GPL-3.0\".=>GPL-3=>"
  "in `/usr/share/common-licenses/{MPL-1.1,GPL-2,LGPL-2.1}'.=>GPL-2,LGPL-2.1,MPL-1.1=>"
  "in /usr/share/common-licenses/LGPL-2.1.\nAnd /usr/share/common-licenses/GPL-2 too.=>GPL-2,LGPL-2.1=>"
  "see /usr/share/common-licenses/Apache-2.0 for the full text=>Apache-2.0=>"
  "in '/usr/share/common-licenses/GPL', version 3=>GPL=>"
  "in /usr/share/common-licenses/BSD-4-clause. or /usr/share/common-licenses/GPL-2=>GPL-2=>BSD-4-clause"
  "On Debian systems the licence is in /usr/share/common-licenses/.=>=>"
  "No pointer at all, only the words common-licenses and GPL-2.=>=>")
foreach(case ${cases})
  string(REPLACE "=>" ";" parts "${case}")
  list(GET parts 0 text)
  list(GET parts 1 want_names)
  list(GET parts 2 want_unresolved)
  string(REPLACE "\\n" "\n" text "${text}")
  licence_references(names unresolved "${text}" "${common}")
  list(JOIN names "," got_names)
  list(JOIN unresolved "," got_unresolved)
  if(NOT got_names STREQUAL want_names OR NOT got_unresolved STREQUAL want_unresolved)
    list(APPEND failures "notice '${text}': found '${got_names}', not found '${got_unresolved}'; expected '${want_names}', '${want_unresolved}'")
  endif()
endforeach()

# ---- licences and sources: a whole small package, then each way of breaking it ----
# make_package(<folder>): a program, two libraries, a plugin and a font with their rows, notices
# and licence texts.
function(make_package dist)
  file(REMOVE_RECURSE "${dist}")
  file(WRITE "${dist}/installer" "")
  file(WRITE "${dist}/LICENSE" "MIT\n")
  file(WRITE "${dist}/lib/libfoo.so.1" "foo")
  file(WRITE "${dist}/lib/libfoo-extra.so.1" "foo")
  file(WRITE "${dist}/plugins/platforms/libbar.so" "bar")
  file(WRITE "${dist}/Font-Bold.ttf" "font")
  file(WRITE "${dist}/SOURCES.txt" "Sources\n=======\n\nFile                        Debian binary package -> source package and version
lib/libfoo.so.1             libfoo1 -> foo 1.0-1
lib/libfoo-extra.so.1       libfoo1 -> foo 1.0-1
plugins/platforms/libbar.so libbar2 -> bar 1:2.3+dfsg-4+deb12u1
Font-Bold.ttf               fonts-font -> fonts-font 1.0-2
")
  file(WRITE "${dist}/licenses/libfoo1.txt" "License: GPL-2\n see `/usr/share/common-licenses/GPL-2'.\n")
  file(WRITE "${dist}/licenses/libbar2.txt" "See /usr/share/common-licenses/{MPL-1.1,LGPL-2.1}.\n")
  file(WRITE "${dist}/licenses/fonts-font.txt" "Font notice\n")
  file(WRITE "${dist}/Font-Bold-LICENSE.txt" "Font notice, in \"/usr/share/common-licenses/GPL-3.0\".\n")
  file(MAKE_DIRECTORY "${dist}/licenses/common-licenses")
  foreach(name GPL-2 GPL-3 MPL-1.1 LGPL-2.1)
    file(COPY_FILE "${WORK}/common-licenses/${name}" "${dist}/licenses/common-licenses/${name}")
  endforeach()
endfunction()

set(dist "${WORK}/dist")
make_package("${dist}")
licence_problems(problems "${dist}" "${common}")
expect("the whole package" "${problems}" "")

# <what breaks it> => <the problem it must give>
set(breakages
  "file(REMOVE ${dist}/LICENSE)=>no LICENSE"
  "file(REMOVE ${dist}/SOURCES.txt)=>no SOURCES.txt"
  "file(WRITE ${dist}/lib/libnew.so.3 x)=>lib/libnew.so.3: no source in SOURCES.txt"
  "file(WRITE ${dist}/plugins/imageformats/libqico.so x)=>plugins/imageformats/libqico.so: no source in SOURCES.txt"
  "file(WRITE ${dist}/Other.ttf x)=>Other.ttf: no source in SOURCES.txt"
  "file(REMOVE ${dist}/lib/libfoo-extra.so.1)=>SOURCES.txt names lib/libfoo-extra.so.1, which the package lacks"
  "file(REMOVE ${dist}/licenses/libbar2.txt)=>plugins/platforms/libbar.so: no licenses/libbar2.txt"
  "file(REMOVE ${dist}/licenses/common-licenses/LGPL-2.1)=>libbar2.txt points to LGPL-2.1, which licenses/common-licenses/ lacks"
  "file(REMOVE ${dist}/licenses/common-licenses/GPL-3)=>Font-Bold-LICENSE.txt points to GPL-3.0, which licenses/common-licenses/ lacks"
  "file(APPEND ${dist}/licenses/common-licenses/GPL-2 x)=>licenses/common-licenses/GPL-2 differs from ${common}/GPL-2")
foreach(case ${breakages})
  string(REPLACE "=>" ";" parts "${case}")
  list(GET parts 0 breakage)
  list(GET parts 1 want)
  make_package("${dist}")
  cmake_language(EVAL CODE "${breakage}")
  licence_problems(problems "${dist}" "${common}")
  expect("${breakage}" "${problems}" "${want}")
endforeach()
licence_problems(problems "${WORK}/no-such-package" "${common}")
expect("an empty folder" "${problems}" "no bundled files in ${WORK}/no-such-package")

# ---- runtime versions: the fake runtime's programs, one package each ----
# <program> => <the problem it must give, or nothing>
set(programs
  "needs_glibc_2_35=>"
  "needs_glibc_2_36=>needs_glibc_2_36 needs GLIBC_2.36, newer than GLIBC_2.35"
  "needs_glibcxx_3_4_31=>needs_glibcxx_3_4_31 needs GLIBCXX_3.4.31, newer than GLIBCXX_3.4.30"
  "needs_glibc_private=>needs_glibc_private needs GLIBC_PRIVATE, tied to one build of the library")
foreach(case ${programs})
  string(REPLACE "=>" ";" parts "${case}")
  list(GET parts 0 program)
  list(LENGTH parts count)
  set(want "")
  if(count GREATER 1)
    list(GET parts 1 want)
  endif()
  set(elf_dist "${WORK}/elf-${program}")
  file(REMOVE_RECURSE "${elf_dist}")
  # The runtime defines every version but needs none: only the program's needs count.
  get_filename_component(runtime_name "${RUNTIME}" NAME)
  file(MAKE_DIRECTORY "${elf_dist}/lib")
  file(COPY_FILE "${RUNTIME}" "${elf_dist}/lib/${runtime_name}")
  file(WRITE "${elf_dist}/README.txt" "GLIBC_9.99 is no need of a text file\n")
  foreach(built ${PROGRAMS})
    get_filename_component(name "${built}" NAME)
    if(name STREQUAL program)
      file(COPY_FILE "${built}" "${elf_dist}/${program}")
    endif()
  endforeach()
  glibc_problems(problems highest "${elf_dist}" "${READELF}" 2.35 3.4.30)
  expect("${program}" "${problems}" "${want}")
  if(program STREQUAL "needs_glibc_2_35" AND NOT highest MATCHES "^GLIBC_2\\.35 GLIBCXX_3\\.4\\.30$")
    list(APPEND failures "${program}: newest needs read as '${highest}'")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}/no-elf")
file(WRITE "${WORK}/no-elf/installer" "#!/bin/sh\n")
glibc_problems(problems highest "${WORK}/no-elf" "${READELF}" 2.35 3.4.30)
expect("a package without ELF files" "${problems}" "no ELF file in ${WORK}/no-elf")

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Package checks:\n  ${text}")
endif()
message("package checks: all cases as expected")

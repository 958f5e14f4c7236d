# Lays out the distributable package: the two programs, the game's files, the install script, and
# every shared library the programs need that a plain Debian 12 (or newer) x86-64 desktop lacks,
# found through RUNPATH $ORIGIN. Run by the build as `cmake -P` with the -D values listed below.
#
# The package folder:
#   installer, klossbana    the programs (RUNPATH $ORIGIN/lib; the game also $ORIGIN, for its install folder)
#   Install.inf, qt.conf    the install script and Qt's path settings (plugins/ beside the installer)
#   *.lvl *.wav *.png *.ttf the game's files, its icon, its font and the font's licence, README.txt
#   LICENSE                 the licence of our own programs
#   SOURCES.txt             for each bundled file: its Debian package, source package and version
#   lib/                    the bundled libraries (RUNPATH $ORIGIN)
#   plugins/                the Qt plugins the installer loads (RUNPATH $ORIGIN/../../lib)
#   licenses/               the Debian copyright file of each package the bundled files come from,
#                           and in common-licenses/ the full licence texts those files point to
#
# The installer copies into one folder, so the script lists each of the game's libraries from lib/
# to the install folder itself, beside the game.

foreach(var DIST INSTALLER GAME SCRIPT_TEMPLATE BACKGROUND README LICENSE FONT COMMON_LICENSES CONTACT
    PATCHELF STRIP OBJDUMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "layout.cmake needs -D${var}=...")
  endif()
endforeach()
include("${CMAKE_CURRENT_LIST_DIR}/notices.cmake")

# Lists arrive joined with '|' (a ';' would split the command line).
foreach(var LEVELS SOUNDS ICONS QT_PLUGINS)
  string(REPLACE "|" ";" ${var} "${${var}}")
endforeach()

# Where a plain desktop stands in for us: sonames left to the system, by family. Anything else the
# programs or their plugins need is bundled; a library left to the system is not searched further,
# since what it needs comes with it.
set(system_libraries
  # The C library and the dynamic loader: tied to the running kernel and to every other library.
  "^ld-linux" "^libc\\.so" "^libm\\.so" "^libmvec\\.so" "^libpthread\\.so" "^libdl\\.so" "^librt\\.so"
  "^libresolv\\.so" "^libutil\\.so" "^libanl\\.so"
  # The C++ and compiler runtime: every Debian system has it (apt is written in C++), and newer
  # releases keep the old symbol versions.
  "^libstdc\\+\\+\\.so" "^libgcc_s\\.so"
  # OpenGL, EGL, GLX, GBM, DRM and Vulkan: the driver stack belongs to the machine's graphics hardware.
  "^libGL" "^libEGL\\.so" "^libOpenGL\\.so" "^libgbm\\.so" "^libdrm\\.so" "^libvulkan\\.so"
  # The X client core: every X11 or XWayland desktop has it, matched to its server.
  "^libX11\\.so" "^libX11-xcb\\.so" "^libxcb\\.so" "^libXau\\.so" "^libXdmcp\\.so" "^libXext\\.so"
  # The xcb extensions that Mesa's GL, EGL and Vulkan drivers need, so on every X desktop: the
  # game presents its frames with Present from shared memory, regions by XFixes.
  "^libxcb-present\\.so" "^libxcb-shm\\.so" "^libxcb-xfixes\\.so"
  # Wayland's client libraries: the display stack of a Wayland desktop, like the GL driver.
  "^libwayland-"
  # Sound: ALSA and PulseAudio's client libraries speak to the machine's own sound system.
  "^libasound\\.so" "^libpulse"
  # Fonts: fontconfig must read the system's configuration and caches with the system's own version;
  # FreeType and expat come with it.
  "^libfontconfig\\.so" "^libfreetype\\.so" "^libexpat\\.so"
  # Debian's base system, in every install because apt, dpkg, coreutils, bash, util-linux and PAM
  # need them: zlib, systemd's client library with its compression and crypto libraries, PCRE2,
  # terminfo, Berkeley DB, uuid, bzip2, libmd.
  "^libz\\.so" "^libsystemd\\.so" "^libudev\\.so" "^libcap\\.so" "^libgcrypt\\.so" "^libgpg-error\\.so"
  "^liblz4\\.so" "^liblzma\\.so" "^libzstd\\.so" "^libselinux\\.so" "^libpcre2-8\\.so" "^libtinfo\\.so"
  "^libdb-5\\.3\\.so" "^libuuid\\.so" "^libbz2\\.so" "^libmd\\.so")
# Bundled, by family (everything not matched above, as the programs' and plugins' ELF needs name
# it, so nothing leaves the package by hand), with why:
# - SDL2, SDL2_ttf: the game's media layer (its sound is SDL's own audio); not on a plain desktop.
# - SDL2's own needs beyond the X core: libdecor, libsamplerate, libxkbcommon and the X extension
#   libraries (Xcursor, Xi, Xfixes, Xrandr, Xrender, XScrnSaver): not on every desktop.
# - Qt 6 Core, Gui, Widgets, Svg, DBus, XcbQpa with ICU, double-conversion, b2, md4c, PCRE2-16,
#   HarfBuzz, graphite2, libpng, GLib, D-Bus, libSM/libICE, xkbcommon-x11 and the xcb extension
#   libraries of the xcb platform plugin: the installer's toolkit, none of it on a plain desktop.
# - libjpeg, libwmf, libemf2svg, libuemf: the installer's picture readers.

set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM "linux+elf")
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL "objdump")
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${OBJDUMP}")

# bundled_libraries(<out> EXECUTABLES ... [MODULES ...]): resolved paths of the bundled libraries.
function(bundled_libraries out)
  cmake_parse_arguments(B "" "" "EXECUTABLES;MODULES" ${ARGN})
  file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES ${B_EXECUTABLES}
    MODULES ${B_MODULES}
    PRE_EXCLUDE_REGEXES ${system_libraries}
    RESOLVED_DEPENDENCIES_VAR resolved
    UNRESOLVED_DEPENDENCIES_VAR unresolved
    CONFLICTING_DEPENDENCIES_PREFIX conflicting)
  if(unresolved)
    message(FATAL_ERROR "Libraries not found on the build machine: ${unresolved}")
  endif()
  # The same library reached by two paths (/lib and /usr/lib are one folder on Debian): the first.
  foreach(name ${conflicting_FILENAMES})
    list(GET conflicting_${name} 0 first)
    list(APPEND resolved ${first})
  endforeach()
  list(SORT resolved)
  set(${out} ${resolved} PARENT_SCOPE)
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${error}")
  endif()
endfunction()

file(REMOVE_RECURSE "${DIST}")
file(MAKE_DIRECTORY "${DIST}/lib" "${DIST}/licenses")

# The programs, without their debugging sections.
foreach(program INSTALLER GAME)
  get_filename_component(name "${${program}}" NAME)
  file(COPY_FILE "${${program}}" "${DIST}/${name}")
  run("${STRIP}" --strip-debug "${DIST}/${name}")
endforeach()
run("${PATCHELF}" --set-rpath "$ORIGIN/lib" "${DIST}/installer")
# Installed, the game's libraries lie beside it; in the package, in lib/.
run("${PATCHELF}" --set-rpath "$ORIGIN:$ORIGIN/lib" "${DIST}/klossbana")

# Qt plugins, each in the folder of its kind (platforms/libqxcb.so, ...), found through qt.conf.
set(plugin_copies)
foreach(plugin ${QT_PLUGINS})
  get_filename_component(kind_dir "${plugin}" DIRECTORY)
  get_filename_component(kind "${kind_dir}" NAME)
  get_filename_component(name "${plugin}" NAME)
  file(MAKE_DIRECTORY "${DIST}/plugins/${kind}")
  file(COPY_FILE "${plugin}" "${DIST}/plugins/${kind}/${name}")
  run("${PATCHELF}" --set-rpath "$ORIGIN/../../lib" "${DIST}/plugins/${kind}/${name}")
  list(APPEND plugin_copies "${plugin}")
endforeach()
file(WRITE "${DIST}/qt.conf" "[Paths]\nPrefix = .\nPlugins = plugins\n")

bundled_libraries(game_libraries EXECUTABLES "${GAME}")
bundled_libraries(installer_libraries EXECUTABLES "${INSTALLER}" MODULES ${plugin_copies})
set(all_libraries ${game_libraries} ${installer_libraries})
list(REMOVE_DUPLICATES all_libraries)
list(SORT all_libraries)

# Where each bundled file comes from: "<file in the package>|<file on this machine>".
set(bundled_files)
foreach(library ${all_libraries})
  get_filename_component(name "${library}" NAME)  # the soname the programs ask for
  get_filename_component(real "${library}" REALPATH)
  file(COPY_FILE "${real}" "${DIST}/lib/${name}")
  run("${PATCHELF}" --set-rpath "$ORIGIN" "${DIST}/lib/${name}")
  list(APPEND bundled_files "lib/${name}|${real}")
endforeach()
foreach(plugin ${QT_PLUGINS})
  get_filename_component(kind_dir "${plugin}" DIRECTORY)
  get_filename_component(kind "${kind_dir}" NAME)
  get_filename_component(name "${plugin}" NAME)
  get_filename_component(real "${plugin}" REALPATH)
  list(APPEND bundled_files "plugins/${kind}/${name}|${real}")
endforeach()
get_filename_component(font_name "${FONT}" NAME)
get_filename_component(font_stem "${FONT}" NAME_WE)
get_filename_component(real "${FONT}" REALPATH)
file(COPY_FILE "${real}" "${DIST}/${font_name}")
list(APPEND bundled_files "${font_name}|${real}")

# The Debian package of each file, asked by file name (dpkg knows some under /lib, some under
# /usr/lib, which are one folder on Debian), then matched on the whole path.
set(patterns)
foreach(entry ${bundled_files})
  string(REGEX REPLACE ".*\\|" "" real "${entry}")
  get_filename_component(real_name "${real}" NAME)
  list(APPEND patterns "*/${real_name}")
endforeach()
execute_process(COMMAND dpkg-query --search ${patterns} OUTPUT_VARIABLE owners ERROR_QUIET)
string(REGEX MATCHALL "[^\n]+" owner_lines "${owners}")
set(packages)
set(font_package)
set(sources_table)
set(width 4)
foreach(entry ${bundled_files})
  string(REGEX REPLACE "\\|.*" "" shipped "${entry}")
  string(REGEX REPLACE ".*\\|" "" real "${entry}")
  string(REGEX REPLACE "^/usr/" "/" real_key "${real}")
  set(package)
  foreach(line ${owner_lines})
    # "package[:arch][, package...]: /path"
    if(line MATCHES "^([^:, ]+)[^ ]*: (/.*)$")
      set(owner "${CMAKE_MATCH_1}")
      string(REGEX REPLACE "^/usr/" "/" owned_key "${CMAKE_MATCH_2}")
      if(owned_key STREQUAL real_key)
        set(package "${owner}")
        break()
      endif()
    endif()
  endforeach()
  if(NOT package)
    message(WARNING "No Debian package owns ${real} (shipped as ${shipped}): no licence or source for it")
    continue()
  endif()
  execute_process(COMMAND dpkg-query --show "--showformat=\${source:Package} \${source:Version}" "${package}"
                  OUTPUT_VARIABLE source RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT source MATCHES "^[^ ]+ [^ ]+$")
    message(WARNING "dpkg-query knows no source of ${package}")
    continue()
  endif()
  list(APPEND packages "${package}")
  if(shipped STREQUAL font_name)
    set(font_package "${package}")
  endif()
  list(APPEND sources_table "${shipped}|${package}|${source}")
  string(LENGTH "${shipped}" length)
  if(length GREATER width)
    set(width ${length})
  endif()
endforeach()
list(REMOVE_DUPLICATES packages)

# Each package's Debian copyright file, and the full texts that these files point to.
set(notices)
foreach(package ${packages})
  if(EXISTS "/usr/share/doc/${package}/copyright")
    file(COPY_FILE "/usr/share/doc/${package}/copyright" "${DIST}/licenses/${package}.txt")
    file(READ "/usr/share/doc/${package}/copyright" notice)
    string(APPEND notices "${notice}\n")
  else()
    message(WARNING "${package} has no copyright file")
  endif()
endforeach()
licence_references(licence_texts unresolved "${notices}" "${COMMON_LICENSES}")
if(unresolved)
  message(WARNING "The notices name licence texts that ${COMMON_LICENSES} lacks: ${unresolved}")
endif()
file(MAKE_DIRECTORY "${DIST}/licenses/common-licenses")
foreach(name ${licence_texts})
  get_filename_component(real "${COMMON_LICENSES}/${name}" REALPATH)  # GPL is a link to GPL-3
  file(COPY_FILE "${real}" "${DIST}/licenses/common-licenses/${name}")
endforeach()

# The font travels into the install folder alone: its licence file holds Debian's notice and the
# texts it points to.
set(font_license_name "${font_stem}-LICENSE.txt")
if(font_package AND EXISTS "/usr/share/doc/${font_package}/copyright")
  file(READ "/usr/share/doc/${font_package}/copyright" notice)
  licence_references(font_texts unresolved "${notice}" "${COMMON_LICENSES}")
  foreach(name ${font_texts})
    file(READ "${COMMON_LICENSES}/${name}" text)
    string(APPEND notice "\n\n${COMMON_LICENSES}/${name}:\n\n${text}")
  endforeach()
  file(WRITE "${DIST}/${font_license_name}" "${notice}")
else()
  message(WARNING "No Debian copyright file for ${font_name}")
endif()

# SOURCES.txt: what the GPL and LGPL ask a distributor to tell: which source each file is built
# from, and where to get it.
file(STRINGS /etc/os-release os_name REGEX "^PRETTY_NAME=")
string(REGEX REPLACE "^PRETTY_NAME=\"?([^\"]*)\"?$" "\\1" os_name "${os_name}")
math(EXPR width "${width} + 2")
set(sources "Sources of the bundled files
============================

Klossbana's own programs, installer and klossbana, are under the MIT licence (LICENSE); the
installer links libraries under the GPL version 2, so as shipped here it is passed on under the
GPL's terms as a whole, and its source is offered as below too.
Every other program file in lib/ and plugins/, and the font, is taken unchanged (but for its
library search path) from the binary packages of
    ${os_name}
as listed below. Their licences are in licenses/, one Debian copyright file per binary
package; the full licence texts those files name as /usr/share/common-licenses/<name> are in
licenses/common-licenses/<name>.

Where to get the source of each:
- From Debian's archive: the source package at the version below, for example with
      apt-get source <source package>=<version>
  on a Debian system with deb-src lines, or from the snapshot archive, which keeps every version
  Debian ever published:
      https://snapshot.debian.org/package/<source package>/<version>/
- On request from us: for three years after we last ship this package, we send the complete
  source of any of these packages, and of Klossbana, at no more than our cost of sending it.
  Write to ${CONTACT}.

")
set(header "File")
string(LENGTH "${header}" length)
math(EXPR pad "${width} - ${length}")
string(REPEAT " " ${pad} spaces)
string(APPEND sources "${header}${spaces}Debian binary package -> source package and version\n")
foreach(row ${sources_table})
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 shipped)
  list(GET row 1 package)
  list(GET row 2 source)
  string(LENGTH "${shipped}" length)
  math(EXPR pad "${width} - ${length}")
  string(REPEAT " " ${pad} spaces)
  string(APPEND sources "${shipped}${spaces}${package} -> ${source}\n")
endforeach()
file(WRITE "${DIST}/SOURCES.txt" "${sources}")
file(COPY_FILE "${LICENSE}" "${DIST}/LICENSE")

foreach(file ${LEVELS} ${SOUNDS} ${ICONS} "${BACKGROUND}")
  get_filename_component(name "${file}" NAME)
  file(COPY_FILE "${file}" "${DIST}/${name}")
endforeach()
file(COPY_FILE "${README}" "${DIST}/README.txt")

# The install script: the template, then [Files] with the game, its files and its libraries, all
# into the one install folder.
file(READ "${SCRIPT_TEMPLATE}" script)
set(number 1)
set(entries klossbana)
foreach(file ${LEVELS} ${SOUNDS} ${ICONS})
  get_filename_component(name "${file}" NAME)
  list(APPEND entries "${name}")
endforeach()
list(APPEND entries "${font_name}" "${font_license_name}")
foreach(name ${entries})
  string(APPEND script "${number}=${name}|${name}\n")
  math(EXPR number "${number} + 1")
endforeach()
foreach(library ${game_libraries})
  get_filename_component(name "${library}" NAME)
  string(APPEND script "${number}=lib/${name}|${name}\n")
  math(EXPR number "${number} + 1")
endforeach()
file(WRITE "${DIST}/Install.inf" "${script}")

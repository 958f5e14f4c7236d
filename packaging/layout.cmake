# Lays out the distributable package: the two programs, the game's files, the install script, and
# every shared library the programs need that a plain Debian 12 (or newer) x86-64 desktop lacks,
# found through RUNPATH $ORIGIN. Run by the build as `cmake -P` with the -D values listed below.
#
# The package folder:
#   installer, klossbana    the programs (RUNPATH $ORIGIN/lib; the game also $ORIGIN, for its install folder)
#   Install.inf, qt.conf    the install script and Qt's path settings (plugins/ beside the installer)
#   *.lvl *.wav *.png *.ttf the game's files, its icon, its font and the font's licence, README.txt
#   lib/                    the bundled libraries (RUNPATH $ORIGIN)
#   plugins/                the Qt plugins the installer loads (RUNPATH $ORIGIN/../../lib)
#   licenses/               the Debian copyright file of each bundled library
#
# The installer copies into one folder, so the script lists each of the game's libraries from lib/
# to the install folder itself, beside the game.

foreach(var DIST INSTALLER GAME SCRIPT_TEMPLATE BACKGROUND README FONT FONT_LICENSE GPL2 PATCHELF STRIP OBJDUMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "layout.cmake needs -D${var}=...")
  endif()
endforeach()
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
# Bundled, by family (everything not matched above), with why:
# - SDL2, SDL2_ttf, SDL2_mixer: the game's media layer; not on a plain desktop.
# - Debian builds SDL2_mixer with its codec libraries as hard, immediately bound dependencies (FLAC,
#   Ogg/Vorbis, Opus, mpg123, modplug, FluidSynth with JACK, libsndfile, libinstpatch, readline,
#   libgomp), so the loader needs them all although the game plays WAV files only.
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

set(real_files)
foreach(library ${all_libraries})
  get_filename_component(name "${library}" NAME)  # the soname the programs ask for
  get_filename_component(real "${library}" REALPATH)
  file(COPY_FILE "${real}" "${DIST}/lib/${name}")
  run("${PATCHELF}" --set-rpath "$ORIGIN" "${DIST}/lib/${name}")
  get_filename_component(real_name "${real}" NAME)
  list(APPEND real_files "*/${real_name}")  # a pattern: dpkg knows some under /lib, some under /usr/lib
endforeach()

# Each bundled library's Debian copyright file, named after its package.
execute_process(COMMAND dpkg-query --search ${real_files} OUTPUT_VARIABLE owners ERROR_QUIET)
string(REGEX MATCHALL "[^\n]+" owner_lines "${owners}")
set(packages)
foreach(line ${owner_lines})
  string(REGEX REPLACE ":.*" "" package "${line}")
  list(APPEND packages "${package}")
endforeach()
list(REMOVE_DUPLICATES packages)
foreach(package ${packages})
  if(EXISTS "/usr/share/doc/${package}/copyright")
    file(COPY_FILE "/usr/share/doc/${package}/copyright" "${DIST}/licenses/${package}.txt")
  endif()
endforeach()
list(LENGTH all_libraries library_count)
list(LENGTH packages package_count)
if(package_count EQUAL 0)
  message(WARNING "dpkg-query named no package of the ${library_count} bundled libraries; licenses/ stays empty")
endif()

# The game's font with its licence: Debian's copyright notice followed by the GPL version 2 it names.
get_filename_component(font_name "${FONT}" NAME)
get_filename_component(font_stem "${FONT}" NAME_WE)
file(COPY_FILE "${FONT}" "${DIST}/${font_name}")
file(READ "${FONT_LICENSE}" notice)
file(READ "${GPL2}" gpl)
set(font_license_name "${font_stem}-LICENSE.txt")
file(WRITE "${DIST}/${font_license_name}" "${notice}\n\n${gpl}")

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

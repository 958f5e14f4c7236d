# Reading Debian copyright files: which licence texts of /usr/share/common-licenses a notice
# points to. Included by layout.cmake and by the package's tests.

# licence_references(<out> <unresolved out> <notice text> <licence folder>): the names of the
# texts in <licence folder> that the notice names as /usr/share/common-licenses/<name>, sorted,
# each once. Notices write the path as prose: quoted, followed by a full stop, or as a shell
# brace list ({MPL-1.1,GPL-2,LGPL-2.1}); "GPL-3.0" means the text Debian calls GPL-3. A name
# with no text in the folder goes to <unresolved out>.
function(licence_references out unresolved_out text folder)
  string(REGEX MATCHALL "/usr/share/common-licenses/(\\{[^}\n]*\\}|[A-Za-z0-9._+-]+)" paths "${text}")
  set(names)
  set(unresolved)
  foreach(path ${paths})
    string(REGEX REPLACE "^/usr/share/common-licenses/" "" written "${path}")
    string(REGEX REPLACE "^\\{(.*)\\}$" "\\1" written "${written}")
    string(REPLACE "," ";" written "${written}")
    foreach(name ${written})
      string(STRIP "${name}" name)
      string(REGEX REPLACE "\\.+$" "" name "${name}")  # the sentence's full stop
      if(name STREQUAL "")
        continue()
      endif()
      set(candidate "${name}")
      while(NOT EXISTS "${folder}/${candidate}" AND candidate MATCHES "\\.0$")
        string(REGEX REPLACE "\\.0$" "" candidate "${candidate}")
      endwhile()
      if(EXISTS "${folder}/${candidate}" AND NOT IS_DIRECTORY "${folder}/${candidate}")
        list(APPEND names "${candidate}")
      else()
        list(APPEND unresolved "${name}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  list(REMOVE_DUPLICATES unresolved)
  set(${out} ${names} PARENT_SCOPE)
  set(${unresolved_out} ${unresolved} PARENT_SCOPE)
endfunction()

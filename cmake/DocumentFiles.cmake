# The license and the release notes in the forms that Debian's documentation
# folder expects: a machine-readable copyright file and a changelog.

set(VELVANE_MAINTAINER "The Velvane developers <velvane@example.org>" CACHE STRING
  "Name and address on the package and its changelog")

# copyright: the MIT text of LICENSE, under Debian's name for it, Expat.
function(velvane_write_copyright license output)
  file(STRINGS ${license} lines)
  set(text "")
  set(started FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^Permission is hereby granted")
      set(started TRUE)
    endif()
    if(NOT started)
      continue()
    endif()
    if(line STREQUAL "")
      string(APPEND text " .\n")
    else()
      string(APPEND text " ${line}\n")
    endif()
  endforeach()
  file(WRITE ${output}
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: Velvane\n"
    "\n"
    "Files: *\n"
    "Copyright: ${VELVANE_RELEASE_YEAR} The Velvane developers\n"
    "License: Expat\n"
    "\n"
    "License: Expat\n"
    "${text}")
endfunction()

# changelog: every release of NEWS as a changelog entry, its lines indented.
function(velvane_write_changelog news output)
  file(STRINGS ${news} lines)
  set(text "")
  set(body "")
  set(heading "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^Velvane ([0-9.]+) \\(([0-9-]+)\\)$")
      _velvane_changelog_entry()
      execute_process(COMMAND date -R -u -d "${CMAKE_MATCH_2} 12:00"
        OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      set(heading "velvane (${CMAKE_MATCH_1}) unstable; urgency=medium")
      set(trailer " -- ${VELVANE_MAINTAINER}  ${stamp}")
      set(body "")
    elseif(heading STREQUAL "" OR line MATCHES "^-+$")
      # the file's own title and the headings' underlines
    elseif(line STREQUAL "")
      string(APPEND body "\n")
    else()
      string(APPEND body "  ${line}\n")
    endif()
  endforeach()
  _velvane_changelog_entry()
  file(WRITE ${output} "${text}")
endfunction()

macro(_velvane_changelog_entry)
  if(NOT heading STREQUAL "")
    string(REGEX REPLACE "^\n+" "" body "${body}")
    string(REGEX REPLACE "\n\n+" "\n\n" body "${body}")
    string(REGEX REPLACE "\n+$" "\n" body "${body}")
    string(APPEND text "${heading}\n\n${body}\n${trailer}\n\n")
  endif()
endmacro()

# Installs the manual pages beside the binaries (the converter's,
# krivelan-bank's and krivelan-pack's) and describes the Debian package
# that `cpack -G DEB` builds from the install tree.
# A page's footer names the project version (configure_file fills it in)
# and the licence.
# Debian keeps manual pages gzip-compressed; -n leaves out the time stamp so
# that the package is the same on every build.
set(KRIVELAN_MAN_PAGES)
foreach(program krivelan krivelan-bank krivelan-pack)
  set(source ${CMAKE_BINARY_DIR}/docs/${program}.1)
  configure_file(${PROJECT_SOURCE_DIR}/docs/${program}.1 ${source} @ONLY)
  set(page ${CMAKE_BINARY_DIR}/${program}.1.gz)
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${CMAKE_BINARY_DIR}/${program}.1
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/${program}.1
    DEPENDS ${source}
    COMMENT "Compressing the manual page of ${program}"
    VERBATIM)
  list(APPEND KRIVELAN_MAN_PAGES ${page})
endforeach()
add_custom_target(krivelan_man_pages ALL DEPENDS ${KRIVELAN_MAN_PAGES})
install(FILES ${KRIVELAN_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The licence as Debian keeps one, in /usr/share/doc/krivelan/copyright: the
# machine-readable copyright format, with LICENSE's text as the licence's
# (Debian's name for the MIT licence is Expat), each line indented by one
# blank and an empty line written as " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE copyright_line REGEX "^Copyright \\(c\\) ")
string(REPLACE "Copyright (c) " "" copyright_holders "${copyright_line}")
list(FILTER license_lines EXCLUDE REGEX "^(MIT License|Copyright .*)$")
set(license_text "")
foreach(line IN LISTS license_lines)
  if(line STREQUAL "")
    string(APPEND license_text " .\n")
  else()
    string(APPEND license_text " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n" "" license_text "${license_text}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: krivelan

Files: *
Copyright: ${copyright_holders}
License: Expat
${license_text}")
install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME krivelan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KRIVELAN developers")
set(CPACK_PACKAGE_CONTACT "KRIVELAN developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch converter from WAV samples to FastTracker 2 XI instruments")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Turns 8-bit and 16-bit mono PCM WAV files into Extended Instrument (XI)\n\
files for trackers such as FastTracker 2, MilkyTracker, OpenMPT and xmp.\n\
It cuts leading silence at a zero crossing, recognises samples prepared as\n\
seamless loops, and sets relative note and finetune so that the recorded\n\
speed plays on C-5 whatever the sample rate. Its companion krivelan-bank\n\
puts the instruments into XM modules of up to 128, which a tracker opens\n\
with all of them in place. A second companion, krivelan-pack, converts as\n\
krivelan does and also takes the files that krivelan refuses for their\n\
format: it mixes stereo and multichannel files to mono, turns 24-bit,\n\
32-bit, floating-point, A-law and mu-law samples into 16 bits, and reads\n\
AIFF files.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "KRIVELAN developers")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (package dpkg-dev) works out the libraries the binary needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian ships binaries without their symbol tables.
set(CPACK_STRIP_FILES ON)
include(CPack)

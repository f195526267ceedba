# Checks that the web edition's scripts import down: the page (src/page/)
# may import the browser's side of the platform (src/platform/web/), which
# imports nothing of the page; the programs' modules (krivelan*.js) and
# fflate, which the build puts beside the scripts, and what the one-file
# edition's bundle hands its scripts (krivelan-single:...) are the only
# imports that name no file of the tree.
#   cmake -DSOURCE_DIR=<top of the tree> -P imports.cmake
set(faults 0)
file(GLOB_RECURSE scripts RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.js)
foreach(script ${scripts})
  get_filename_component(folder "${SOURCE_DIR}/${script}" DIRECTORY)
  file(READ ${SOURCE_DIR}/${script} text)
  # An import's list of names may run over lines; its source ends it (the
  # semicolon after it is left out, since it would split CMake's list).
  string(REGEX MATCHALL "(^|\n)(import|export) [^;]* from \"[^\"]+\"" statements "${text}")
  foreach(statement ${statements})
    string(REGEX REPLACE ".* from \"([^\"]+)\"$" "\\1" imported "${statement}")
    if(imported MATCHES "^[.]/krivelan(-pack|-bank)?[.]js$" OR imported STREQUAL "./fflate.js"
       OR imported MATCHES "^krivelan-single:")
      continue()  # put beside the script by the build, or handed to the one-file edition's bundle
    endif()
    get_filename_component(target "${folder}/${imported}" ABSOLUTE)
    file(RELATIVE_PATH target "${SOURCE_DIR}" "${target}")
    if(NOT EXISTS ${SOURCE_DIR}/${target})
      message(SEND_ERROR "${script}: imports ${imported}, which is no file of the tree")
      math(EXPR faults "${faults} + 1")
    elseif(script MATCHES "^src/platform/" AND NOT target MATCHES "^src/platform/web/")
      message(SEND_ERROR "${script}: imports ${target}, which is not below the platform's browser scripts")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
list(LENGTH scripts count)
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} imports of ${count} scripts run up or to no file")
endif()
message(STATUS "${count} scripts: every import points down")

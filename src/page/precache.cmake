# Puts in front of the site's service worker (SITE/service_worker.js) the
# files it keeps, each with the SHA-256 of its content as a fetch's
# integrity takes it, and the name of their cache, made from a hash of every
# file's name and content, so that each build has a cache of its own and a
# changed file makes a new service worker. Run again on the same folder, it
# replaces the line it wrote before.
#   cmake -DSITE=folder -P precache.cmake
get_filename_component(SITE ${SITE} ABSOLUTE)
set(worker ${SITE}/service_worker.js)
file(READ ${worker} body)
string(REGEX REPLACE "^const PRECACHE = [^\n]*\n" "" body "${body}")

# The base64 of the bytes that hex spells, three bytes at a time.
function(base64_of hex out)
  set(digits "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH ${hex} length)
  set(text "")
  foreach(start RANGE 0 ${length} 6)
    string(SUBSTRING ${hex} ${start} 6 group)
    string(LENGTH "${group}" group_length)
    if(group_length EQUAL 0)
      break()
    endif()
    # A short last group is filled with zero bits and its missing digits become "=".
    math(EXPR bytes "${group_length} / 2")
    math(EXPR kept "${bytes} + 1")
    string(APPEND group "00000")
    string(SUBSTRING ${group} 0 6 group)
    math(EXPR value "0x${group}")
    foreach(shift 18 12 6 0)
      if(kept EQUAL 0)
        string(APPEND text "=")
      else()
        math(EXPR digit "(${value} >> ${shift}) & 63")
        string(SUBSTRING ${digits} ${digit} 1 character)
        string(APPEND text ${character})
        math(EXPR kept "${kept} - 1")
      endif()
    endforeach()
  endforeach()
  set(${out} ${text} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE paths RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM paths service_worker.js)
list(SORT paths)
set(hashes "")
set(files "")
foreach(path IN LISTS paths)
  file(SHA256 ${SITE}/${path} hash)
  string(APPEND hashes "${path} ${hash}\n")
  base64_of(${hash} integrity)
  list(APPEND files "\"${path}\": \"sha256-${integrity}\"")
endforeach()
string(SHA256 build "${hashes}${body}")
string(SUBSTRING ${build} 0 16 build)
list(JOIN files ", " files)
set(prefix krivelan-site-)
file(WRITE ${worker}
     "const PRECACHE = {prefix: \"${prefix}\", cache: \"${prefix}${build}\", files: {${files}}};\n${body}")

# Puts in front of the site's service worker (SITE/service_worker.js) the
# files it keeps and the name of their cache, made from a hash of every
# file's name and content, so that each build has a cache of its own and a
# changed file makes a new service worker. Run again on the same folder, it
# replaces the line it wrote before.
#   cmake -DSITE=folder -P precache.cmake
get_filename_component(SITE ${SITE} ABSOLUTE)
set(worker ${SITE}/service_worker.js)
file(READ ${worker} body)
string(REGEX REPLACE "^const PRECACHE = [^\n]*\n" "" body "${body}")

file(GLOB_RECURSE paths RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM paths service_worker.js)
list(SORT paths)
set(hashes "")
set(files "")
foreach(path IN LISTS paths)
  file(SHA256 ${SITE}/${path} hash)
  string(APPEND hashes "${path} ${hash}\n")
  list(APPEND files "\"${path}\"")
endforeach()
string(SHA256 build "${hashes}${body}")
string(SUBSTRING ${build} 0 16 build)
list(JOIN files ", " files)
set(prefix krivelan-site-)
file(WRITE ${worker}
     "const PRECACHE = {prefix: \"${prefix}\", cache: \"${prefix}${build}\", files: [${files}]};\n${body}")

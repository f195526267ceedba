# What every program of the project gets: its place at the top of the build
# folder, the install target, and in a WebAssembly build the name of its
# module (module_name, e.g. createKrivelan: the page's worker instantiates it
# afresh for each run) or, for Node.js, TARGET-node beside it, a script that
# starts it. The rest of a system's link settings come with its platform
# library (src/platform/<system>).
function(krivelan_program target module_name)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(KRIVELAN_PLATFORM STREQUAL "web")
    target_link_options(${target} PRIVATE -sEXPORT_NAME=${module_name})
  elseif(KRIVELAN_PLATFORM STREQUAL "node")
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/${target}-node
         CONTENT "#!/bin/sh\nexec node \"${PROJECT_BINARY_DIR}/${target}.js\" \"$@\"\n")
    file(CHMOD ${PROJECT_BINARY_DIR}/${target}-node
         PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endfunction()

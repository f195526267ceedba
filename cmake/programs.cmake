# What every program of the project gets: its place at the top of the build
# folder, the install target, and under Emscripten its WebAssembly form. For
# the page's worker that is a module that each run instantiates afresh with
# its arguments and its host (module_name, e.g. createKrivelan); for Node.js,
# a program on Node's own file system with the wasm inside the script, and
# beside it TARGET-node, a script that starts it.
function(krivelan_program target module_name)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(EMSCRIPTEN AND KRIVELAN_PLATFORM STREQUAL "web")
    # The calls the worker answers are imports, which the linker would not
    # take out of the platform library; they go into the program itself.
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/web_host.cpp)
    # Asyncify lets the program wait for the browser's asynchronous reads.
    target_link_options(${target} PRIVATE -sMODULARIZE=1 -sEXPORT_NAME=${module_name} -sENVIRONMENT=worker
                        -sINITIAL_MEMORY=33554432 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sASYNCIFY
                        -sASYNCIFY_STACK_SIZE=65536)
  elseif(EMSCRIPTEN)
    target_link_options(${target} PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sSINGLE_FILE=1
                        -sINITIAL_MEMORY=33554432 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/${target}-node
         CONTENT "#!/bin/sh\nexec node \"${PROJECT_BINARY_DIR}/${target}.js\" \"$@\"\n")
    file(CHMOD ${PROJECT_BINARY_DIR}/${target}-node
         PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endfunction()

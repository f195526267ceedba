# Builds for WebAssembly with the Emscripten installed on this machine
# (Debian's package emscripten): the web edition, or the converter for
# Node.js, as KRIVELAN_PLATFORM says (web or node).
#   cmake --preset web     (or node)
execute_process(COMMAND em-config EMSCRIPTEN_ROOT OUTPUT_VARIABLE EMSCRIPTEN_ROOT OUTPUT_STRIP_TRAILING_WHITESPACE)
include(${EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
# Debian's Emscripten runs its optimiser on Node.js, which finds the parser
# it needs (acorn) only through NODE_PATH.
set(CMAKE_CXX_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)

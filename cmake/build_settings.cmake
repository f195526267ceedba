# Settings every target of the project links: warnings, the include folders
# and, when chosen, the sanitizers or fuzzing instrumentation. Both of those
# also build with the standard library's assertions, which check every
# operator[] of its arrays, vectors, spans and string views: an index past
# the end that stays inside the same record is invisible to AddressSanitizer.
add_library(krivelan_build_settings INTERFACE)
target_include_directories(krivelan_build_settings INTERFACE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src)
target_compile_options(krivelan_build_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
  $<$<BOOL:${KRIVELAN_WERROR}>:-Werror>)
# Every file that includes <windows.h> wants it lean and without min/max macros.
if(WIN32)
  target_compile_definitions(krivelan_build_settings INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX)
endif()
if(KRIVELAN_SANITIZE)
  target_compile_options(krivelan_build_settings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(krivelan_build_settings INTERFACE -fsanitize=address,undefined)
endif()
if(KRIVELAN_SANITIZE OR KRIVELAN_FUZZ)
  target_compile_definitions(krivelan_build_settings INTERFACE _GLIBCXX_ASSERTIONS)
endif()
if(KRIVELAN_FUZZ)
  target_compile_options(krivelan_build_settings INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(krivelan_build_settings INTERFACE -fsanitize=address,undefined)
endif()

# Checks that every #include in src/ points down the stages, so that the
# structure drawn from the includes has no arrow that runs back up and no
# circle: include/ < platform < console < wav, analysis, xi, bank, instruments < prepare < driver. A
# system's folder (src/platform/<system>/) sees the platform's own headers and
# its own folder, never another system's; sibling stages never see each other.
# The stages record what they find; only the driver reports it.
#   cmake -DSOURCE_DIR=<top of the tree> -P includes.cmake
set(levels "platform=1" "console=2" "wav=3" "analysis=3" "xi=3" "bank=3" "instruments=3" "prepare=4" "driver=5")

function(stage_of path result)
  # path: relative to src/ (platform/posix/files.cpp) or to include/ (utf8.h)
  string(REGEX MATCH "^[^/]+" stage "${path}")
  set(${result} "${stage}" PARENT_SCOPE)
endfunction()

function(level_of stage result)
  set(level 0)
  foreach(entry ${levels})
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 name)
    list(GET pair 1 value)
    if(stage STREQUAL name)
      set(level ${value})
    endif()
  endforeach()
  set(${result} ${level} PARENT_SCOPE)
endfunction()

set(faults 0)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
foreach(source ${sources})
  stage_of("${source}" stage)
  level_of("${stage}" level)
  get_filename_component(folder "${source}" DIRECTORY)
  file(STRINGS ${SOURCE_DIR}/src/${source} lines REGEX "^#include \"")
  foreach(line ${lines})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    if(EXISTS ${SOURCE_DIR}/include/${included})
      continue()  # the shared records: below every stage
    endif()
    stage_of("${included}" included_stage)
    level_of("${included_stage}" included_level)
    get_filename_component(included_folder "${included}" DIRECTORY)
    if(included_stage STREQUAL stage)
      # Within the platform: a system's folder sees the seams and itself; the
      # shared platform code sees no system's folder.
      if(stage STREQUAL "platform" AND NOT included_folder STREQUAL "platform" AND NOT included_folder STREQUAL folder)
        message(SEND_ERROR "src/${source}: includes ${included}, another system's or a system's own file")
        math(EXPR faults "${faults} + 1")
      endif()
    elseif(NOT included_level LESS level)
      message(SEND_ERROR "src/${source}: includes ${included}, which is not below ${stage}")
      math(EXPR faults "${faults} + 1")
    elseif(included MATCHES "^console/(reports|run_messages|bank_reports|pack_reports)\\.h$" AND NOT stage STREQUAL "driver")
      message(SEND_ERROR "src/${source}: includes ${included}; only the driver reports")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
list(LENGTH sources count)
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} includes of ${count} files run up or sideways")
endif()
message(STATUS "${count} files: every include points down")

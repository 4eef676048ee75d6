# Checks two rules of the source tree. Every build runs it (the target check_sources); by hand:
#
#     cmake -P scripts/check_sources.cmake
#
# 1. Includes run one way. Each folder of src/ sits on a layer (the list below is where the
#    layers are written down), and a file includes headers of its own folder or of a lower layer,
#    never of its layer's other folders or a higher one. Quoted and angle includes alike: an
#    angle include whose first part names a folder of src/ is one of ours.
# 2. Every source file is built: each .cpp under src/ is named in src/CMakeLists.txt, and each
#    *_test.cpp under tests/ in tests/CMakeLists.txt (a test file left out would never run).

cmake_minimum_required(VERSION 3.25)

get_filename_component(root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(problems "")

# The self-test checks the tools and services as the store would use them, without the store; it is
# built with the command-line modes of main/, the only ones that start it.
set(layer_platform 0)
set(layer_tools 1)
set(layer_claude 2)
set(layer_backup 2)
set(layer_update 2)
set(layer_store 3)
set(layer_selftest 3)
set(layer_ui 4)
set(layer_main 5)

file(GLOB_RECURSE sources RELATIVE "${root}/src" "${root}/src/*.h" "${root}/src/*.cpp")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" folder "${source}")
  if(NOT DEFINED layer_${folder})
    list(APPEND problems "src/${source}: the folder ${folder} has no layer in this script")
    continue()
  endif()
  file(STRINGS "${root}/src/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">/]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">/]+)/([^\">]*)[\">].*" "\\1;\\2;\\3" parts
           "${line}")
    list(GET parts 0 quote)
    list(GET parts 1 included)
    list(GET parts 2 rest)
    set(header "${included}/${rest}")
    if(quote STREQUAL "<" AND NOT IS_DIRECTORY "${root}/src/${included}")
      continue() # a system or library header
    elseif(included STREQUAL folder)
      continue()
    elseif(NOT DEFINED layer_${included})
      list(APPEND problems "src/${source} includes ${header}, from a folder with no layer")
    elseif(NOT layer_${included} LESS layer_${folder})
      list(APPEND problems "src/${source} includes ${header}: ${included} is not below ${folder}")
    endif()
  endforeach()
endforeach()

# `file` is built when `list_file` names it as a whole word.
function(check_listed file list_file)
  file(READ "${root}/${list_file}" listing)
  get_filename_component(base "${list_file}" DIRECTORY)
  file(RELATIVE_PATH relative "${root}/${base}" "${root}/${file}")
  string(REPLACE "." "\\." pattern "${relative}")
  if(NOT listing MATCHES "[ \t\n(]${pattern}[ \t\n)]")
    set(problems "${problems};${file} is not named in ${list_file}" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE built RELATIVE "${root}" "${root}/src/*.cpp")
foreach(file IN LISTS built)
  check_listed("${file}" src/CMakeLists.txt)
endforeach()
file(GLOB_RECURSE tests RELATIVE "${root}" "${root}/tests/*_test.cpp")
foreach(file IN LISTS tests)
  check_listed("${file}" tests/CMakeLists.txt)
endforeach()

list(FILTER problems EXCLUDE REGEX "^$")
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "The source tree breaks its rules:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} source files: includes run one way and every file is built")

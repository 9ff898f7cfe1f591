# Unity builds: a library's sources are compiled in batches of several files each, one
# compiler run per batch, so that the headers they share are parsed, and the inline code
# they share is optimised, once per batch rather than once per file.
#
# The batches follow the sorted source list, so a batch holds neighbouring files, mostly
# of one folder. A batch that does not compile as one unit, as when two of its files give
# a file-local helper the same name, is compiled file by file by cmake/unity-compile.sh
# and the build says so in a note: such a clash slows the build, it never breaks it. A
# file that must always be compiled on its own sets the source property
# SKIP_UNITY_BUILD_INCLUSION. -DTSN_UNITY_BUILD=OFF compiles every file on its own.
option(TSN_UNITY_BUILD "Compile the libraries' sources in batches" ON)
set(TSN_UNITY_BATCH_SIZE 8 CACHE STRING "Number of sources in one unity batch")

function(tsn_unity_build target)
  if(NOT TSN_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON
    UNITY_BUILD_MODE BATCH
    UNITY_BUILD_BATCH_SIZE ${TSN_UNITY_BATCH_SIZE})
  get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
  if(NOT launcher)
    set(launcher)
  endif()
  set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
    ${PROJECT_SOURCE_DIR}/cmake/unity-compile.sh ${launcher})
endfunction()

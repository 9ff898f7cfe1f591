# ccache as the compiler launcher when it is installed. The base folder is the one that
# holds the checkout, so paths inside it are hashed relative to the build folder and a
# fresh clone elsewhere reuses what the working tree compiled. Qt's test library puts the
# test's folders into every test as macros; they only serve QFINDTESTDATA, which no test
# uses, so they stay out of the hash.
find_program(TSN_CCACHE ccache)
if(TSN_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  get_filename_component(TSN_CCACHE_BASE "${PROJECT_SOURCE_DIR}/.." ABSOLUTE)
  set(TSN_CCACHE_LAUNCHER "${PROJECT_BINARY_DIR}/ccache-launcher")
  file(CONFIGURE OUTPUT "${TSN_CCACHE_LAUNCHER}" @ONLY CONTENT [=[#!/bin/sh
export CCACHE_BASEDIR='@TSN_CCACHE_BASE@'
export CCACHE_NOHASHDIR=1
export CCACHE_IGNOREOPTIONS='-DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*'
exec '@TSN_CCACHE@' "$@"
]=])
  file(CHMOD "${TSN_CCACHE_LAUNCHER}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${TSN_CCACHE_LAUNCHER}")
endif()

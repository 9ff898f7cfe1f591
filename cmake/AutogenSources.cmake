# With globbed sources, a header added between two builds is not passed to moc until
# the autogen step re-runs, and nothing it depends on changes. So configure remembers
# each target's source list and, when the list changed, drops the autogen stamp so the
# next build runs moc again.
function(tsn_autogen_depends_on_sources target)
  get_target_property(sources ${target} SOURCES)
  string(REPLACE ";" "\n" content "${sources}")
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(old "")
  if(EXISTS ${list_file})
    file(READ ${list_file} old)
  endif()
  if(NOT old STREQUAL "${content}\n")
    file(WRITE ${list_file} "${content}\n")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# With globbed sources, a header added between two builds is not passed to moc until
# the autogen step re-runs. Writing the source list into a file that autogen depends
# on makes it re-run exactly when the list changes.
function(tsn_autogen_depends_on_sources target)
  get_target_property(sources ${target} SOURCES)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  string(REPLACE ";" "\n" content "${sources}")
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${content}\n")
  set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${list_file})
endfunction()

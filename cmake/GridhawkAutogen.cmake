# With Ninja, CMake's moc step only re-runs for files it has seen before: a new header with
# Q_OBJECT found by a glob would never be moc'ed. When the globbed file list of a target changes,
# this drops the moc step's timestamp so that the next build runs it again.
function(gridhawk_rerun_moc_on_new_files target)
  string(SHA256 hash "${ARGN}")
  set(stamp_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.sha256)
  set(previous "")
  if(EXISTS ${stamp_file})
    file(READ ${stamp_file} previous)
  endif()
  if(NOT previous STREQUAL hash)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    file(WRITE ${stamp_file} "${hash}")
  endif()
endfunction()

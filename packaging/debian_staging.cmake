# Run by CPack on its staging tree before it builds a package, doing what Debian's dh_strip
# and dh_compress would: programs stripped of symbols and of the .comment and .note
# sections, manual pages and the changelog compressed with gzip -9n (no name or time
# stamp, so the package reproduces).
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*" "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/libexec/veltrane/*")
foreach(program ${programs})
  if(NOT IS_SYMLINK "${program}")
    execute_process(COMMAND "${CPACK_VELTRANE_STRIP}" --remove-section=.comment --remove-section=.note
                            --strip-unneeded "${program}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "strip failed on ${program}")
    endif()
  endif()
endforeach()

file(GLOB_RECURSE docs
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man*/*.[1-9]"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/veltrane/changelog")
foreach(doc ${docs})
  execute_process(COMMAND gzip -9nf "${doc}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${doc}")
  endif()
endforeach()

# Every staged file dated at SOURCE_DATE_EPOCH (set by cpack_project.cmake): the install keeps
# the source files' own times, which depend on when the tree was checked out, and rpm only
# clamps newer times down.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
if(staged)
  execute_process(COMMAND touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" ${staged} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "touch failed on the staged files")
  endif()
endif()

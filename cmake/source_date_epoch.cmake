# The time every build time stamp is set to, so that two builds of one commit give the same
# bytes: SOURCE_DATE_EPOCH when it is set, otherwise the time of the commit checked out,
# otherwise that of the changelog's newest entry (a source archive has no git history).
function(veltrane_source_date_epoch source_dir out_var)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(epoch STREQUAL "")
    execute_process(COMMAND git -C ${source_dir} log -1 --format=%ct OUTPUT_VARIABLE epoch
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      set(epoch "")
    endif()
  endif()
  if(epoch STREQUAL "")
    execute_process(COMMAND dpkg-parsechangelog -l ${source_dir}/packaging/changelog -S Timestamp
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no time for the build's time stamps: set SOURCE_DATE_EPOCH")
  endif()
  set(${out_var} ${epoch} PARENT_SCOPE)
endfunction()

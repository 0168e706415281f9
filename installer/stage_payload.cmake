# cmake -DSOURCE_DIR=... -DSCR32=... -DSCR64=... -DOUT=dir -P stage_payload.cmake
# Copies the two screen savers to OUT/32 and OUT/64 with the modification time of the build's
# SOURCE_DATE_EPOCH: the installer stores each file's time, and so reproduces only then.
include(${SOURCE_DIR}/cmake/source_date_epoch.cmake)
veltrane_source_date_epoch(${SOURCE_DIR} epoch)
foreach(bits 32 64)
  file(MAKE_DIRECTORY ${OUT}/${bits})
  file(COPY_FILE ${SCR${bits}} ${OUT}/${bits}/veltrane.scr)
  execute_process(COMMAND touch -d @${epoch} ${OUT}/${bits}/veltrane.scr RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "touch failed on ${OUT}/${bits}/veltrane.scr")
  endif()
endforeach()

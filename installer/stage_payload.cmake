# cmake -DSOURCE_DIR=... -DSCR32=... -DSCR64=... -DWELCOME=... -DOUT=dir -P stage_payload.cmake
# Copies what the installer holds (the two screen savers to OUT/32 and OUT/64, the welcome
# picture to OUT) with the modification time of the build's SOURCE_DATE_EPOCH: the installer
# stores each file's time, and so reproduces only then.
include(${SOURCE_DIR}/cmake/source_date_epoch.cmake)
veltrane_source_date_epoch(${SOURCE_DIR} epoch)
foreach(copy "${SCR32}=32/veltrane.scr" "${SCR64}=64/veltrane.scr" "${WELCOME}=welcome.bmp")
  string(REGEX REPLACE "=[^=]*$" "" from "${copy}")
  string(REGEX REPLACE "^.*=" "${OUT}/" to "${copy}")
  get_filename_component(folder ${to} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${from} ${to})
  execute_process(COMMAND touch -d @${epoch} ${to} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "touch failed on ${to}")
  endif()
endforeach()

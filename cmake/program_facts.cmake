# Facts the program's code defines once, read from its sources for what the build makes
# beside the code (the installer, the manual): veltrane_code_string(VAR FILE NAME) sets VAR to
# the text of the raw string `NAME = R"(...)"` in FILE, and fails the configure without one.
function(veltrane_code_string var file name)
  file(STRINGS ${file} lines REGEX " ${name} = R\"\\(.*\\)\";")
  list(LENGTH lines count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${file}: want one line `${name} = R\"(...)\";`, found ${count}")
  endif()
  string(REGEX REPLACE ".* ${name} = R\"\\((.*)\\)\".*" "\\1" value "${lines}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  set(${var} "${value}" PARENT_SCOPE)
endfunction()

# The key below HKEY_CURRENT_USER that holds the settings, and the INI section on Linux.
veltrane_code_string(VELTRANE_SETTINGS_KEY ${PROJECT_SOURCE_DIR}/settings/saver_settings.h settings_key)

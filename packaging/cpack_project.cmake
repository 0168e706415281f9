# Read by CPack before each package: the packages' time stamps (file times, rpm's build time)
# are SOURCE_DATE_EPOCH, taken from the commit when the caller has not set it.
include(${CPACK_VELTRANE_SOURCE_DIR}/cmake/source_date_epoch.cmake)
veltrane_source_date_epoch(${CPACK_VELTRANE_SOURCE_DIR} epoch)
set(ENV{SOURCE_DATE_EPOCH} ${epoch})

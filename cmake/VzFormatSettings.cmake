# Build settings of the container format, shared by the runtime and the packer through
# one generated header. A project builder and the runtime must be built with the same values.
set(VZ_FORMAT_M 167 CACHE STRING "Scramble multiplier M")
set(VZ_FORMAT_S 91 CACHE STRING "String scramble addend S")
set(VZ_FORMAT_K_MOVIE 59 CACHE STRING "Movie scramble addend")
set(VZ_FORMAT_K_BLOB 113 CACHE STRING "Embedded blob scramble addend")
set(VZ_FORMAT_K_SPLASH 211 CACHE STRING "Splash image scramble addend")
set(VZ_FORMAT_K_TRAYICON 37 CACHE STRING "Tray icon image scramble addend")
set(VZ_VALUE_PASSPHRASE "vz-pelk-passwd-17" CACHE STRING "Passphrase of enciphered values (17 ASCII characters)")

string(LENGTH "${VZ_VALUE_PASSPHRASE}" _vz_pass_len)
if(NOT _vz_pass_len EQUAL 17)
  message(FATAL_ERROR "VZ_VALUE_PASSPHRASE must be 17 ASCII characters")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/format_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/vz/format_settings.h @ONLY)
add_library(vz_format_settings INTERFACE)
target_include_directories(vz_format_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)

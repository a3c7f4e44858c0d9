# Warnings for our own code, and the portable x86-64 baseline: the shipped binary must run on any
# x86-64 CPU, so no -march beyond the default; faster paths go behind run-time dispatch.
add_library(stavel_warnings INTERFACE)
target_compile_options(stavel_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor -Wcast-align
  -Wdouble-promotion -Wformat=2)

# STAVEL_WARNINGS_AS_ERRORS: a warning in our own code fails the build. The environment variable
# of the same name gives the default, so that one export in a script reaches every tree it
# configures, the Linux and the Windows build alike.
if(DEFINED ENV{STAVEL_WARNINGS_AS_ERRORS})
  set(stavel_warnings_as_errors_default "$ENV{STAVEL_WARNINGS_AS_ERRORS}")
else()
  set(stavel_warnings_as_errors_default OFF)
endif()
option(STAVEL_WARNINGS_AS_ERRORS "Fail the build on a warning in our own code" ${stavel_warnings_as_errors_default})
if(STAVEL_WARNINGS_AS_ERRORS)
  target_compile_options(stavel_warnings INTERFACE -Werror)
endif()

# STAVEL_SANITIZER=address (AddressSanitizer with UndefinedBehaviorSanitizer) or thread: every
# target, libraries included, is built with that sanitizer.
set(STAVEL_SANITIZER "" CACHE STRING "Sanitizer for every target: address or thread (empty: none)")
set_property(CACHE STAVEL_SANITIZER PROPERTY STRINGS "" address thread)
if(NOT STAVEL_SANITIZER MATCHES "^(|address|thread)$")
  message(FATAL_ERROR "STAVEL_SANITIZER must be address, thread or empty, not '${STAVEL_SANITIZER}'")
endif()
if(STAVEL_SANITIZER STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(STAVEL_SANITIZER STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Adds a GoogleTest binary: stavel_add_test(name SOURCES... LIBS ...). Every test sees tests/common.
set(stavel_test_common_dir ${CMAKE_CURRENT_LIST_DIR}/../tests/common)
function(stavel_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main stavel_warnings)
  target_include_directories(${name} PRIVATE ${stavel_test_common_dir})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

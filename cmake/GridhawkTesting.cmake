# gridhawk_add_test(NAME <name> SOURCES <files...> [LIBS <libs...>] [ENV <VAR=value...>] [X11] [KEYRING])
#
# One QtTest executable registered with CTest. Tests run offscreen unless X11 is given (those need
# the Xvfb display that scripts/test.sh provides). Every test links the app library, the platform
# library and tests/support (fakes and fixtures).
function(gridhawk_add_test)
  cmake_parse_arguments(T "X11;KEYRING" "NAME;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE gridhawk_app gridhawk_platform gridhawk_test_support
                        Qt6::Test ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE
    GRIDHAWK_SOURCE_DIR="${CMAKE_SOURCE_DIR}" GRIDHAWK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(env "QT_QUICK_BACKEND=software" "GRIDHAWK_TEST=1" "QT_LOGGING_RULES=qt.qpa.*=false")
  if(NOT T_X11)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  list(APPEND env ${T_ENV})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
endfunction()

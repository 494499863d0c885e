# The paths several desktops share, on the embedded engine and on a Firebird server
# of our own (scripts/servidor_fb.sh; the test command starts it, or the test does).
add_executable(programa_prueba ${CMAKE_CURRENT_LIST_DIR}/programa_prueba.cpp)
target_link_libraries(programa_prueba PRIVATE modulo_datos anfitrion)

add_executable(test_servidor_fb ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_LIST_DIR}/test_servidor_fb.cpp)
target_link_libraries(test_servidor_fb PRIVATE modulo_conexion tarvo_fixture GTest::gtest Qt6::Core)
target_compile_definitions(test_servidor_fb PRIVATE
  KELVO_BIN="$<TARGET_FILE:kelvo>" PROGRAMA_PRUEBA_BIN="$<TARGET_FILE:programa_prueba>")
add_dependencies(test_servidor_fb TarvoModulo kelvo programa_prueba)
# One process per engine: each makes its demo database once for its tests, and the
# server tests start one server when the test command has not.
foreach(_motor Embebido Servidor)
  add_test(NAME test_servidor_fb.${_motor}
           COMMAND test_servidor_fb --gtest_filter=Motor/*/${_motor})
  set_tests_properties(test_servidor_fb.${_motor} PROPERTIES
    ENVIRONMENT QT_QPA_PLATFORM=offscreen
    FIXTURES_REQUIRED plantilla
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
    TIMEOUT 300)
endforeach()

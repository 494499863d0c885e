# The billing run of TarvoModulo with others about: two programs billing at once,
# and the connection to the database lost in the middle (a server of its own, killed).
add_executable(test_facturacion_concurrente ${CMAKE_CURRENT_LIST_DIR}/test_facturacion_concurrente.cpp
  ${PROJECT_SOURCE_DIR}/tests/modulo/consultas/vencimientos_masa.cpp)
target_link_libraries(test_facturacion_concurrente PRIVATE tarvo_fixture anfitrion GTest::gtest_main Qt6::Core)
target_compile_definitions(test_facturacion_concurrente PRIVATE KELVO_BIN="$<TARGET_FILE:kelvo>"
  TARVO_MODULO_BIN="$<TARGET_FILE:TarvoModulo>")
add_dependencies(test_facturacion_concurrente TarvoModulo kelvo)
tarvo_add_gtest(test_facturacion_concurrente)

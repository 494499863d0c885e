# The billing run: the selection's text, and the windows and the generation on
# fresh demo databases.
add_executable(test_modulo_facturacion_generacion ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_generacion_albaranes.cpp)
target_link_libraries(test_modulo_facturacion_generacion PRIVATE modulo_facturacion tarvo_fixture anfitrion GTest::gtest
  Qt6::Test)
# The other user of the two-user cases is TarvoModulo itself.
target_compile_definitions(test_modulo_facturacion_generacion PRIVATE TARVO_MODULO_BIN="$<TARGET_FILE:TarvoModulo>")
add_dependencies(test_modulo_facturacion_generacion TarvoModulo)
tarvo_add_gtest(test_modulo_facturacion_generacion)

# The billing run as the user makes it, for the benchmarks.
add_library(medida_facturacion STATIC ${CMAKE_CURRENT_LIST_DIR}/facturacion_usuario.h
  ${CMAKE_CURRENT_LIST_DIR}/facturacion_usuario.cpp)
target_link_libraries(medida_facturacion PUBLIC modulo_facturacion tarvo_fixture Qt6::Widgets)

# Benchmark, not a test: build/bin/bench_facturacion [vencimientos]
add_executable(bench_facturacion ${CMAKE_CURRENT_LIST_DIR}/bench_facturacion.cpp)
target_link_libraries(bench_facturacion PRIVATE medida_facturacion)

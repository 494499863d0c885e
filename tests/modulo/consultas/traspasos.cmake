# The tab-separated importer (without a database), the contract import and the
# transfer dialog on fresh demo databases.
add_executable(test_traspasos
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/traspasos_prueba.h
  ${CMAKE_CURRENT_LIST_DIR}/test_importacion_datos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_traspaso_contratos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_dialogo_traspasos.cpp)
target_link_libraries(test_traspasos PRIVATE modulo_consultas tarvo_fixture GTest::gtest Qt6::Test)
tarvo_add_gtest(test_traspasos)

# The registration that the program makes for the main window.
add_executable(test_registro_traspasos
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_registro_traspasos.cpp)
target_link_libraries(test_registro_traspasos PRIVATE modulo_programa GTest::gtest)
tarvo_add_gtest(test_registro_traspasos)

# The contract import as the transfer dialog runs it, for the benchmarks.
add_library(medida_traspaso STATIC ${CMAKE_CURRENT_LIST_DIR}/traspaso_medida.h
  ${CMAKE_CURRENT_LIST_DIR}/traspaso_medida.cpp)
target_link_libraries(medida_traspaso PUBLIC modulo_consultas tarvo_fixture)

# Benchmark, not a test: build/bin/bench_traspasos [contratos]
add_executable(bench_traspasos ${CMAKE_CURRENT_LIST_DIR}/bench_traspasos.cpp)
target_link_libraries(bench_traspasos PRIVATE medida_traspaso Qt6::Widgets)

# The contract maintenance window, its tabs and dialogs, on a fresh demo database.
add_executable(test_mantenimiento_contratos ${CMAKE_CURRENT_LIST_DIR}/main_contratos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contratos_prueba.h ${CMAKE_CURRENT_LIST_DIR}/test_mantenimiento_contratos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_contratos_cabecera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_contratos_vencimientos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_contratos_facturar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_contratos_categorias.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_contratos_tecleado.cpp)
target_link_libraries(test_mantenimiento_contratos PRIVATE modulo_contratos tarvo_fixture GTest::gtest Qt6::Test)
target_compile_definitions(test_mantenimiento_contratos PRIVATE TARVO_ARTEFACTOS="${CMAKE_BINARY_DIR}/artefactos")
tarvo_add_gtest(test_mantenimiento_contratos)

# The scale benchmark of the contract window (not run by ctest).
add_executable(bench_contratos ${CMAKE_CURRENT_LIST_DIR}/bench_contratos.cpp)
target_link_libraries(bench_contratos PRIVATE modulo_contratos tarvo_fixture)

# The contract window through the window script, on TarvoModulo started by kelvo.
add_executable(test_guion_contratos ${CMAKE_CURRENT_LIST_DIR}/test_guion_contratos.cpp)
target_link_libraries(test_guion_contratos PRIVATE tarvo_fixture GTest::gtest_main Qt6::Core)
target_compile_definitions(test_guion_contratos PRIVATE KELVO_BIN="$<TARGET_FILE:kelvo>")
add_dependencies(test_guion_contratos TarvoModulo kelvo)
tarvo_add_gtest(test_guion_contratos)

# The route-ordered distribution list on fresh demo databases.
add_executable(test_distribucion
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_lista_ruta_orden.cpp)
target_link_libraries(test_distribucion PRIVATE modulo_consultas modulo_datos tarvo_fixture GTest::gtest Qt6::Test)
tarvo_add_gtest(test_distribucion)

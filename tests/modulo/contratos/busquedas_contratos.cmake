# The lookups of the contract window driven by a clerk's keys and clicks: the
# article search of the concept grid, the customer check on leaving its field.
add_executable(test_busquedas_contratos ${CMAKE_CURRENT_LIST_DIR}/main_contratos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contratos_prueba.h ${CMAKE_CURRENT_LIST_DIR}/test_busquedas_contratos.cpp)
target_link_libraries(test_busquedas_contratos PRIVATE modulo_contratos tarvo_fixture GTest::gtest Qt6::Test)
tarvo_add_gtest(test_busquedas_contratos)

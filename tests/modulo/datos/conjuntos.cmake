# The data module's datasets as the other windows see them: display formats,
# company and deleted-contract restrictions, the fields and statements they use.
add_executable(test_modulo_datos_conjuntos ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contratos_sql.h ${CMAKE_CURRENT_LIST_DIR}/test_formatos_campos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_listas_empresa.cpp ${CMAKE_CURRENT_LIST_DIR}/test_conjuntos_servicios.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_sentencias_contrato.cpp ${CMAKE_CURRENT_LIST_DIR}/test_edicion_concurrente.cpp)
target_link_libraries(test_modulo_datos_conjuntos PRIVATE modulo_datos tarvo_fixture anfitrion GTest::gtest)
tarvo_add_gtest(test_modulo_datos_conjuntos)

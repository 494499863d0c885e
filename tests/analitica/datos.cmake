# TarvoAnalitica's connection, analytics schema, data module and saved views, on fresh demo databases.
add_executable(test_analitica_datos ${CMAKE_CURRENT_LIST_DIR}/main_datos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analitica_prueba.h
  ${CMAKE_CURRENT_LIST_DIR}/test_esquema_analitica.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_carga_hechos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_vistas_favoritos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_analitica_conceptos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_analitica_clientes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_busquedas_analitica.cpp)
target_link_libraries(test_analitica_datos PRIVATE analitica modulo_datos tarvo_fixture anfitrion GTest::gtest)
tarvo_add_gtest(test_analitica_datos)

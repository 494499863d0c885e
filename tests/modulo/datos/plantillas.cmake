# Report templates: the type registry, the global export file, the preview's
# settings and e-mail, and the copy of a template from another one.
add_executable(test_plantillas_datos ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_tipos_listado.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_exportacion_plantillas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_lista_email.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_copiar_plantilla.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_plantillas_demo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_datos_informes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_imprimir.cpp)
target_link_libraries(test_plantillas_datos PRIVATE modulo_datos tarvo_fixture anfitrion GTest::gtest Qt6::Test)
tarvo_add_gtest(test_plantillas_datos)

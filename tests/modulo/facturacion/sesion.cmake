# The session's transaction around the billing run, on fresh demo databases.
add_executable(test_modulo_facturacion_sesion ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_sesion_facturacion.cpp)
target_link_libraries(test_modulo_facturacion_sesion PRIVATE modulo_facturacion tarvo_fixture anfitrion GTest::gtest)
tarvo_add_gtest(test_modulo_facturacion_sesion)

# The list of due dates to bill on a fresh demo database with hundreds of contracts and customers.
add_executable(test_modulo_datos_lista ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_LIST_DIR}/test_lista_facturar.cpp)
target_link_libraries(test_modulo_datos_lista PRIVATE modulo_datos tarvo_fixture anfitrion GTest::gtest)
tarvo_add_gtest(test_modulo_datos_lista)

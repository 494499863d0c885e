# The billing run through the window script, on TarvoModulo started by kelvo.
add_executable(test_guion_facturacion ${CMAKE_CURRENT_LIST_DIR}/test_guion_facturacion.cpp)
target_link_libraries(test_guion_facturacion PRIVATE tarvo_fixture GTest::gtest_main Qt6::Core)
target_compile_definitions(test_guion_facturacion PRIVATE KELVO_BIN="$<TARGET_FILE:kelvo>")
add_dependencies(test_guion_facturacion TarvoModulo kelvo)
tarvo_add_gtest(test_guion_facturacion)

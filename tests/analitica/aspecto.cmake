# What a user of TarvoAnalitica sees: its windows on the demo at both screen sizes, pictures under build/capturas.
add_executable(test_aspecto_analitica ${CMAKE_CURRENT_LIST_DIR}/test_aspecto_analitica.cpp)
target_link_libraries(test_aspecto_analitica PRIVATE analitica modulo_datos tarvo_fixture anfitrion tarvo_aspecto
                      tarvo_aspecto_main GTest::gtest Qt6::Charts)
tarvo_add_gtest(test_aspecto_analitica)

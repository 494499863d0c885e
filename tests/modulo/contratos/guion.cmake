# TarvoModulo driven end to end by the window script seam, on a demo database.
add_executable(test_guion_ventanas test_guion_ventanas.cpp)
target_link_libraries(test_guion_ventanas PRIVATE tarvo_fixture GTest::gtest_main Qt6::Core)
target_compile_definitions(test_guion_ventanas PRIVATE KELVO_BIN="$<TARGET_FILE:kelvo>")
add_dependencies(test_guion_ventanas TarvoModulo kelvo)
tarvo_add_gtest(test_guion_ventanas)

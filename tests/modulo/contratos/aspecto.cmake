# What a user sees: every registered window opened from its menu on the demo,
# checked for cut texts and left as a picture under build/capturas.
add_executable(test_aspecto_ventanas test_aspecto_ventanas.cpp)
target_link_libraries(test_aspecto_ventanas PRIVATE modulo_programa tarvo_fixture tarvo_aspecto tarvo_aspecto_main
                      GTest::gtest Qt6::Test)
target_compile_definitions(test_aspecto_ventanas PRIVATE TARVO_BUILD_DIR="${CMAKE_BINARY_DIR}")
tarvo_add_gtest(test_aspecto_ventanas)

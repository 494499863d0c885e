# The quick-help window runs in the main window's test program.
target_sources(test_principal PRIVATE ${CMAKE_CURRENT_LIST_DIR}/test_ayudarapida.cpp)

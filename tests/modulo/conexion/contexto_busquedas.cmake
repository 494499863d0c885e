# The working context stamped into the lookup edits of a window.
target_sources(test_modulo_varios PRIVATE ${CMAKE_CURRENT_LIST_DIR}/test_preparar_busquedas.cpp)

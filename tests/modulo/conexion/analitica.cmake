# TarvoAnalitica's build of the shared dialogs and routines.
target_sources(test_modulo_conexion_dialogos PRIVATE ${CMAKE_CURRENT_LIST_DIR}/test_dialogos_analitica.cpp)

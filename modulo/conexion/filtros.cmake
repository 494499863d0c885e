target_sources(modulo_conexion PRIVATE ${CMAKE_CURRENT_LIST_DIR}/VariosFiltros.cpp)

# The tab-separated importer, the contract import and the transfer dialog.
target_sources(modulo_consultas PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ImportacionDatos.h ${CMAKE_CURRENT_LIST_DIR}/ImportacionDatos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImportadoresContratos.h ${CMAKE_CURRENT_LIST_DIR}/ImportadoresContratos.cpp)
# The transfer dialog; the program registers it in the main window's registry.
target_sources(modulo_consultas PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Traspasos.h ${CMAKE_CURRENT_LIST_DIR}/Traspasos.cpp)
target_link_libraries(modulo_consultas PUBLIC qvlib Qt6::Widgets)

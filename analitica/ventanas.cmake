# The analysis windows: the template with its grid, views, export and printing.
target_sources(analitica PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RejillaAnalitica.h ${CMAKE_CURRENT_LIST_DIR}/RejillaAnalitica.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlantillaAnalitica.h ${CMAKE_CURRENT_LIST_DIR}/PlantillaAnalitica.cpp)
# The concept analysis and its selection dialog.
target_sources(analitica PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SeleccionDatos_AnaliticaContratos_Conceptos.h
  ${CMAKE_CURRENT_LIST_DIR}/SeleccionDatos_AnaliticaContratos_Conceptos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnaliticaContratos_Conceptos.h ${CMAKE_CURRENT_LIST_DIR}/AnaliticaContratos_Conceptos.cpp)
# The selection dialogs' shared parts, and the customer analysis with its selection dialog.
target_sources(analitica PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SeleccionAnalitica.h ${CMAKE_CURRENT_LIST_DIR}/SeleccionAnalitica.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SeleccionDatos_AnaliticaContratosMtoClientes.h
  ${CMAKE_CURRENT_LIST_DIR}/SeleccionDatos_AnaliticaContratosMtoClientes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnaliticaContratosMtoClientes.h ${CMAKE_CURRENT_LIST_DIR}/AnaliticaContratosMtoClientes.cpp)

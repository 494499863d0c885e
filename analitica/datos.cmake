# TarvoAnalitica's connection module, its analytics schema, its data module and the saved views.
target_sources(analitica PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ModuloSesion.h ${CMAKE_CURRENT_LIST_DIR}/ModuloSesion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuloDatos.h ${CMAKE_CURRENT_LIST_DIR}/ModuloDatos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VistasFavoritos.h ${CMAKE_CURRENT_LIST_DIR}/VistasFavoritos.cpp)

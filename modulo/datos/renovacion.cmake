# Contract renewal and the address labels of the contract data module.
target_sources(modulo_datos PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ModuloDatosComunesRenovacion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuloDatosComunesEtiquetas.cpp)

# Bank remittances: the disk-file records, the file writer and the generator.
target_sources(modulo_datos PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DefinicionRemesaDisco.h ${CMAKE_CURRENT_LIST_DIR}/DefinicionRemesaDisco.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qvRemesas.h ${CMAKE_CURRENT_LIST_DIR}/qvRemesas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GenerarRemesa.h ${CMAKE_CURRENT_LIST_DIR}/GenerarRemesa.cpp)

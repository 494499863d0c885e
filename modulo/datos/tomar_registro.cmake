# Taking a record that another user's unit holds for a moment.
target_sources(modulo_datos PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TomarRegistro.h ${CMAKE_CURRENT_LIST_DIR}/TomarRegistro.cpp)

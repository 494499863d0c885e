# The library's own controls: the drawn button, the busy bar and the form container.
target_sources(qvlib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/qvBoton.h ${CMAKE_CURRENT_LIST_DIR}/qvBoton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DistBar.h ${CMAKE_CURRENT_LIST_DIR}/DistBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qvFormContainer.h ${CMAKE_CURRENT_LIST_DIR}/qvFormContainer.cpp)

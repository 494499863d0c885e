# The wait panel of long runs on the GUI thread: a text over the busy bar.
target_sources(qvlib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/qvPanelEspera.h ${CMAKE_CURRENT_LIST_DIR}/qvPanelEspera.cpp)

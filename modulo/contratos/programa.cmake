# Every window of the program in the main window's registry: built into the
# program, which links the libraries of all its windows.
target_sources(TarvoModulo PRIVATE ${CMAKE_CURRENT_LIST_DIR}/VentanasPrograma.h ${CMAKE_CURRENT_LIST_DIR}/VentanasPrograma.cpp)

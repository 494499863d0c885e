# Where the end-to-end start leaves its screenshot of the main window.
target_compile_definitions(test_arranque PRIVATE TARVO_ARTEFACTOS="${CMAKE_BINARY_DIR}/artefactos")

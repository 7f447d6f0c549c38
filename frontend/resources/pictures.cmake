# The front end's pictures are committed as PNG files; at build time each
# becomes a byte array in one generated source file (frontend/pictures.h
# declares them), so the build needs nothing but CMake for them.
file(GLOB frontend_picture_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/frontend/resources/*.png)
set(frontend_pictures_source ${CMAKE_BINARY_DIR}/frontend/pictures.cpp)
add_custom_command(
  OUTPUT ${frontend_pictures_source}
  COMMAND ${CMAKE_COMMAND} -DPICTURE_DIR=${CMAKE_SOURCE_DIR}/frontend/resources
          -DOUTPUT=${frontend_pictures_source} -P ${CMAKE_SOURCE_DIR}/frontend/resources/embed.cmake
  DEPENDS ${frontend_picture_files} ${CMAKE_SOURCE_DIR}/frontend/resources/embed.cmake
  COMMENT "Embedding the front end's pictures"
  VERBATIM)

# cmake -DPICTURE_DIR=dir -DOUTPUT=file.cpp -P embed.cmake
# Writes every dir/NAME.png as `const std::span<const uint8_t> NAME_picture`.
file(GLOB pictures ${PICTURE_DIR}/*.png)
list(SORT pictures)
set(text "// Generated from frontend/resources/*.png by embed.cmake.\n#include \"frontend/pictures.h\"\n")
foreach(picture ${pictures})
  get_filename_component(name ${picture} NAME_WE)
  file(READ ${picture} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
  string(APPEND text "\nstatic const uint8_t ${name}_bytes[] = {\n${bytes}};\n"
                     "const std::span<const uint8_t> ${name}_picture{${name}_bytes};\n")
endforeach()
file(WRITE ${OUTPUT} "${text}")

# Writes the file INPUT, byte for byte, as a C++ string_view named NAME into OUTPUT. With
# HEADER, that header (which declares NAME) is included first.
file(READ "${INPUT}" content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
set(include "")
if(HEADER)
  set(include "#include \"${HEADER}\"\n")
endif()
file(WRITE "${OUTPUT}.tmp"
  "${include}#include <string_view>\n"
  "static constexpr char kData[] = {${bytes}};\n"
  "extern const std::string_view ${NAME}(kData, sizeof kData);\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)

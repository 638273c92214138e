# Writes OUTPUT, a C++ source holding FILES ("name=path;name=path...") as byte arrays: the files
# `vzpack new` writes. Run as cmake -DOUTPUT=... -DFILES=... -P embed_files.cmake.
set(_arrays "")
set(_rows "")
set(_index 0)
foreach(_pair IN LISTS FILES)
  string(FIND "${_pair}" "=" _at)
  string(SUBSTRING "${_pair}" 0 ${_at} _name)
  math(EXPR _from "${_at} + 1")
  string(SUBSTRING "${_pair}" ${_from} -1 _path)
  file(READ "${_path}" _hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n    " _bytes "${_bytes}")
  string(APPEND _arrays "const unsigned char kFile${_index}[] = {\n    ${_bytes}\n};\n")
  string(APPEND _rows "        {\"${_name}\", std::span<const unsigned char>(kFile${_index}, sizeof(kFile${_index}))},\n")
  math(EXPR _index "${_index} + 1")
endforeach()
file(WRITE "${OUTPUT}.new" "// Generated from tools/vzpack/starter/ by embed_files.cmake: the starter project's files.
#include \"tools/vzpack/starter_project.h\"

namespace vz::vzpack {
namespace {

${_arrays}
} // namespace

std::span<const StarterFile> starterFiles() {
    static const StarterFile files[] = {
${_rows}    };
    return files;
}

} // namespace vz::vzpack
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

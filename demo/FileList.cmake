# Writes the package's assets/FileList.txt: every pack file and index file (pack_*.bin) of the
# asset folder with its size, as the launch flow reads it ("name*size#", no line ends).
# Usage: cmake -DASSETS=<asset folder> -P FileList.cmake
file(GLOB packs RELATIVE "${ASSETS}" "${ASSETS}/pack_*.bin")
list(SORT packs)
set(list "")
foreach(name IN LISTS packs)
  file(SIZE "${ASSETS}/${name}" size)
  string(APPEND list "${name}*${size}#")
endforeach()
file(WRITE "${ASSETS}/FileList.txt" "${list}")

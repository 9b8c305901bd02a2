# Compile flags of every object that goes into custom.dll, the cross-built Xerces-C included
# (scripts/windows/build keys its cache on this file). Read by CMake after the compiler's own
# defaults (it may be read more than once), so the values below replace them.
#
# - One section per function and per datum, so that the linker's garbage collection keeps only what
#   the nine exported actions reach.
# - No path of the build machine: the source and build folders are mapped to fixed names in debug
#   information and __FILE__, so that two clean builds of one commit give the same bytes. GCC tries
#   the last map first, so the build folder, which may lie inside the source folder, comes last.
# - Size over speed: each action parses a few kilobytes of XML and writes a handful of INI lines,
#   and the installer extracts the DLL anew for every action it calls.
# - Full debug information, which the build moves into custom.dll.debug beside the stripped DLL.
#
# Link-time optimization is Xerces-C's alone (scripts/windows/build and cmake/ShippedDll.cmake say
# why): it is not among the flags here, which the library's own code shares.
foreach(lang C CXX)
  set(CMAKE_${lang}_FLAGS_INIT
      "-ffunction-sections -fdata-sections -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
  set(CMAKE_${lang}_FLAGS_RELEASE_INIT "-Os -g -DNDEBUG")
endforeach()

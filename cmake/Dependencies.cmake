# Third-party libraries: from Debian's packages on the host; for the Windows build, {fmt} header-only
# from the same package and Xerces-C as cross-built by scripts/windows/build.
if(NOT WIN32)
  find_package(fmt REQUIRED)
  find_package(XercesC REQUIRED)
  find_package(GTest REQUIRED)
  return()
endif()

# {fmt}'s headers are platform-free, but their folder is the host's /usr/include, which must not
# reach the cross compiler's include path: a private folder holding only a link to fmt/ does.
# The library formats nothing for a locale (no "L" in a format), so {fmt} is told not to consult
# std::locale: that would link libstdc++'s locale facets, about a sixth of the DLL.
find_path(FMT_HOST_INCLUDE_DIR fmt/printf.h NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(fmt_only_include ${CMAKE_BINARY_DIR}/third_party/fmt-include)
file(MAKE_DIRECTORY ${fmt_only_include})
file(CREATE_LINK ${FMT_HOST_INCLUDE_DIR}/fmt ${fmt_only_include}/fmt SYMBOLIC)
add_library(fmt::fmt-header-only INTERFACE IMPORTED)
set_target_properties(fmt::fmt-header-only PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${fmt_only_include}
  INTERFACE_COMPILE_DEFINITIONS "FMT_HEADER_ONLY=1;FMT_STATIC_THOUSANDS_SEPARATOR=','")

# Static Xerces-C; XercesC_DIR names its cmake/ folder. Its package file leaves to the consumer the
# thread library it names and the system libraries of its winsock accessor and registry lookups.
find_package(Threads REQUIRED)
find_package(XercesC CONFIG REQUIRED)
set_property(TARGET XercesC::XercesC APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 advapi32)
set_property(TARGET XercesC::XercesC APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS XERCES_STATIC_LIBRARY)
# Its headers get a fixed name in debug information, wherever the cache lies. The toolchain's map of
# the build folder would otherwise also catch the cache when its folder name starts with the build
# folder's (build/windows-xerces and build/windows), and a build elsewhere would name it otherwise;
# this map comes last on the command line, so the compiler tries it first.
get_filename_component(xerces_prefix "${XercesC_DIR}/.." ABSOLUTE)
set_property(TARGET XercesC::XercesC APPEND PROPERTY INTERFACE_COMPILE_OPTIONS
             "-ffile-prefix-map=${xerces_prefix}/=xerces-c/")

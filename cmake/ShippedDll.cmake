# How custom.dll is linked and shipped: only the code its exports reach, no time of the build (with
# the flags of mingw-w64-flags.cmake two clean builds of one commit give the same bytes), a linker
# map beside it for scripts/windows/size-report, and its debug information moved into <dll>.debug,
# which the stripped DLL names through a debug link so that debuggers and crash tools find it.
#
# Xerces-C comes as link-time optimization objects (scripts/windows/build), which the linker compiles
# here with only what the exports reach in view: about 110 KB less than its ordinary objects. In one
# partition: split into several, MinGW-w64's GCC 12 stops with an internal compiler error
# (binds_to_current_def_p) on symbols shared between partitions. The library's own objects stay
# ordinary: with them in the link-time step too, that compiler finds the Xerces-C inline functions
# and vtables both sides carry twice and stops ("two or more sections for .gnu.lto_...").
function(custom_ship_dll target)
  target_link_options(${target} PRIVATE
    -flto
    -flto-partition=one
    -Wl,--gc-sections
    -Wl,--no-insert-timestamp
    -Wl,-Map=$<TARGET_FILE:${target}>.map)
  # objcopy stamps the files it writes with SOURCE_DATE_EPOCH, or else with the current time: give
  # it the one of the configuration (scripts/windows/build sets the commit time), or else zero, as
  # the linker writes.
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch $ENV{SOURCE_DATE_EPOCH})
  else()
    set(epoch 0)
  endif()
  set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch} ${CMAKE_OBJCOPY})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${objcopy} --only-keep-debug $<TARGET_FILE_NAME:${target}> $<TARGET_FILE_NAME:${target}>.debug
    COMMAND ${objcopy} --strip-all --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug
            $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Moving the debug information of ${target} into its .debug file"
    VERBATIM)
endfunction()

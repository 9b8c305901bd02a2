# How custom.dll is linked and shipped: only the code its exports reach, no link time stamp (with
# the flags of mingw-w64-flags.cmake two clean builds of one commit give the same bytes), a linker
# map beside it for the size report, and its debug information moved into <dll>.debug, which the
# stripped DLL names through a debug link so that debuggers and crash tools find it.
function(custom_ship_dll target)
  target_link_options(${target} PRIVATE
    -Wl,--gc-sections
    -Wl,--no-insert-timestamp
    -Wl,-Map=$<TARGET_FILE:${target}>.map)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}> $<TARGET_FILE_NAME:${target}>.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug
            $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Moving the debug information of ${target} into its .debug file"
    VERBATIM)
endfunction()

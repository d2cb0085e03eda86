# norvel_install_program(<target>)
#
# Installs an executable of the project to bin/ with the installed run path.
#
# The build tree's executable finds the device libraries in build/lib through
# its run path $ORIGIN/../lib; installed, it must find them in the private
# library folder. CMake would rewrite the run path in place while installing,
# but to make room for the longer one it pads the build tree's run path with
# empty entries, which the loader searches as the current directory: a build
# tree program would then load any library planted where it is started. So
# the installed program is linked apart, from the same objects and libraries,
# with the installed run path from the start (build/installed/bin; nothing
# runs it there). Call it after the target's libraries are linked.
function(norvel_install_program target)
    set(installed ${target}-installed)
    get_target_property(libraries ${target} LINK_LIBRARIES)
    add_executable(${installed} $<TARGET_OBJECTS:${target}>)
    target_link_libraries(${installed} PRIVATE ${libraries})
    set_target_properties(${installed} PROPERTIES
        OUTPUT_NAME ${target}
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/installed/bin
        BUILD_WITH_INSTALL_RPATH ON
        AUTOMOC OFF)
    install(TARGETS ${installed} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

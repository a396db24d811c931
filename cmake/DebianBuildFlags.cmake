# Debian's build flags (dpkg-buildflags, every hardening feature on): fortified functions, the
# stack protector and stack clash protection, format checks, and relocations made read-only and
# bound at start-up. The build type keeps choosing optimisation and debugging information.
# Sanitizer and fuzzing builds keep their own flags.
include_guard(GLOBAL)

find_program(QUINDLE_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT QUINDLE_DPKG_BUILDFLAGS OR QUINDLE_SANITIZE OR QUINDLE_FUZZ)
    return()
endif()

function(quindle_debian_flags kind out)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${QUINDLE_DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # A path map would hide the sources' real paths from the tests that find their data by them.
    list(FILTER flags EXCLUDE REGEX "^(-O.*|-g|-f(file|debug|macro)-prefix-map=.*)$")
    set(${out} ${flags} PARENT_SCOPE)
endfunction()

quindle_debian_flags(CPPFLAGS _cppflags)
quindle_debian_flags(CXXFLAGS _cxxflags)
quindle_debian_flags(LDFLAGS _ldflags)
foreach(flag IN LISTS _cppflags _cxxflags)
    if(flag MATCHES "^-D_FORTIFY_SOURCE")
        # Fortified functions need optimisation: without it glibc only warns.
        add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
    else()
        add_compile_options(${flag})
    endif()
endforeach()
add_link_options(${_ldflags})

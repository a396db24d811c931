# quindle_embed_version_info(<target> [DESCRIPTION <text>])
#
# Gives an executable target Quindle's version-information block (file and product version from
# PROJECT_VERSION, the maker's and the program's names) in an ELF section named ".versioninfo",
# where platform/versioninfo reads it back. The block is generated as a C++ source holding the
# bytes in that section, so it travels with the ordinary compile and link and survives
# reconfiguring and relinking; the stamp tool is built first as a dependency.
include_guard(GLOBAL)

function(quindle_embed_version_info target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "DESCRIPTION" "")
    if(NOT ARG_DESCRIPTION)
        set(ARG_DESCRIPTION "Quindle file search")
    endif()
    get_target_property(_name ${target} OUTPUT_NAME)
    if(NOT _name)
        set(_name ${target})
    endif()
    set(_source ${CMAKE_CURRENT_BINARY_DIR}/${target}_versioninfo.cpp)
    add_custom_command(
        OUTPUT ${_source}
        COMMAND quindle-versioninfo-stamp
                --version ${PROJECT_VERSION}
                --file-description ${ARG_DESCRIPTION}
                --internal-name ${_name}
                --original-filename ${_name}
                --output ${_source}
        DEPENDS quindle-versioninfo-stamp
        COMMENT "Writing the version information of ${target} (${PROJECT_VERSION})"
        VERBATIM)
    target_sources(${target} PRIVATE ${_source})
endfunction()

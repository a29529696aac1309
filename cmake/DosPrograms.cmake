# DOS programs written with nasm (the example clients, the DOS probes of the tests), built into
# the build tree. Without nasm nothing is built, and the targets that need them say so.
find_program(TSRDESK_NASM nasm)

# dos_programs(TARGET <name> OUTPUT_DIR <dir> INCLUDE_DIR <dir> SOURCES <file.asm>...
#              [EXE_SOURCES <file.asm>...]): a target of the default build that assembles each
# source into <dir>/<NAME>.COM, and each of EXE_SOURCES (which write their own MZ header) into
# <dir>/<NAME>.EXE.
function(dos_programs)
  cmake_parse_arguments(P "" "TARGET;OUTPUT_DIR;INCLUDE_DIR" "SOURCES;EXE_SOURCES" ${ARGN})
  if(NOT TSRDESK_NASM)
    message(STATUS "nasm not found: ${P_TARGET} is not built (tools/ensure-deps.sh installs it)")
    return()
  endif()
  set(outputs "")
  file(GLOB includes ${P_INCLUDE_DIR}/*.inc)
  foreach(source ${P_SOURCES} ${P_EXE_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    string(TOUPPER ${name} upper)
    list(FIND P_EXE_SOURCES ${source} is_exe)
    if(is_exe EQUAL -1)
      set(output ${P_OUTPUT_DIR}/${upper}.COM)
    else()
      set(output ${P_OUTPUT_DIR}/${upper}.EXE)
    endif()
    add_custom_command(OUTPUT ${output}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${P_OUTPUT_DIR}
                       COMMAND ${TSRDESK_NASM} -f bin -I${P_INCLUDE_DIR}/ -o ${output} ${source}
                       DEPENDS ${source} ${includes}
                       COMMENT "nasm ${name}" VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  add_custom_target(${P_TARGET} ALL DEPENDS ${outputs})
endfunction()

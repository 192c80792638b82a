# Fails when an instruction set's build of the runs (dsp/processor_avx.cpp) defines a function that another object
# could define too: the linker keeps one copy of such a function for every caller, and if it kept the AVX build's, a CPU
# without AVX would run AVX instructions. Each of these objects may define only functions whose names are its build's
# own: its Build's, and those that name its lanes' namespace (a less inlined build, such as a sanitizer's, keeps some).
# cmake -DNM=<nm> -DOBJECTS=<objects separated by ;> -P check_instruction_set_builds.cmake
set(failures "")
foreach(object IN LISTS OBJECTS)
    if(NOT object MATCHES "processor_avx")
        continue()
    endif()
    execute_process(COMMAND ${NM} --defined-only -C ${object} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${NM} failed on ${object}")
    endif()
    string(REPLACE "\n" ";" symbols "${symbols}")
    foreach(line IN LISTS symbols)
        # Local symbols (lower-case types other than weak ones) are the object's own.
        if(line MATCHES "^[0-9a-f]+ [TWVui] (.*)$")
            set(name "${CMAKE_MATCH_1}")
            if(NOT name MATCHES "Processor::Build<\\(kt514::Processor::InstructionSet\\)1>::"
               AND NOT name MATCHES "kt514::lanes::avx::"
               AND NOT name MATCHES "^DW\\.ref\\.__gxx_personality_v0$")
                string(APPEND failures "\n  ${object}: ${name}")
            endif()
        endif()
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "Functions that another build could share:${failures}")
endif()

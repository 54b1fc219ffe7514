# Runs one scenario script through the headless driver in a fresh data folder and, when a file
# NAME.out stands beside the script, compares standard output with it line by line.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME_WE)
execute_process(
  COMMAND ${ZOKI} --headless --script ${SCRIPT} --data-dir ${WORK}/data --seed 1
  OUTPUT_FILE ${WORK}/stdout.txt
  ERROR_FILE ${WORK}/stderr.txt
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(READ ${WORK}/stderr.txt err)
  message(FATAL_ERROR "${name}: exit status ${rc}\n${err}")
endif()
if(EXISTS ${dir}/${name}.out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files --ignore-eol ${dir}/${name}.out ${WORK}/stdout.txt
    RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${name}: output differs from ${name}.out; got ${WORK}/stdout.txt")
  endif()
endif()

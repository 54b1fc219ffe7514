# The program as a script's caller starts it, with names that are no file or folder to use: each
# must end with status 2 and a line saying why, before any data folder is touched.
# -DZOKI=program -DWORK=dir
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/folder)
file(WRITE ${WORK}/script.zs "frame 0.1\n")

# Checks the last run's status and standard error.
function(expect_refusal name message)
  if(NOT status EQUAL 2)
    message(FATAL_ERROR "${name}: expected exit status 2, got ${status}\n${err}")
  endif()
  string(FIND "${err}" "${message}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name}: the message lacks \"${message}\":\n${err}")
  endif()
endfunction()

execute_process(COMMAND ${ZOKI} --headless --script ${WORK}/folder --data-dir ${WORK}/data
                RESULT_VARIABLE status ERROR_VARIABLE err TIMEOUT 60)
expect_refusal("a folder as the script" "zoki: cannot read the script ${WORK}/folder: it is a folder")
execute_process(COMMAND ${ZOKI} --headless --script ${WORK}/script.zs --data-dir ""
                RESULT_VARIABLE status ERROR_VARIABLE err TIMEOUT 60)
expect_refusal("an empty data folder" "zoki: --data-dir needs the name of a folder")
if(EXISTS ${WORK}/data)
  message(FATAL_ERROR "a refused command line made the data folder")
endif()

# A folder as the settings file is like a missing one: said, and the defaults stand.
execute_process(COMMAND ${ZOKI} --headless --script ${WORK}/script.zs --data-dir ${WORK}/data --config ${WORK}/folder
                RESULT_VARIABLE status ERROR_VARIABLE err TIMEOUT 60)
string(FIND "${err}" "cannot read the settings file ${WORK}/folder: it is a folder; using the defaults" at)
if(NOT status EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "a folder as the settings file: status ${status}\n${err}")
endif()

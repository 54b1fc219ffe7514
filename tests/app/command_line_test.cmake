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

# Replays: a recorded run plays back with status 0 and its result; a file that is missing, no
# replay or damaged is refused with one line and status 2.
execute_process(COMMAND ${ZOKI} --headless --script ${CMAKE_CURRENT_LIST_DIR}/../scenarios/board_contact.zs
                        --data-dir ${WORK}/played --seed 1
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err TIMEOUT 60)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/played/replays/last.zrp)
  message(FATAL_ERROR "a run left no replay: status ${status}\n${err}")
endif()
execute_process(COMMAND ${ZOKI} --headless --replay ${WORK}/played/replays/last.zrp
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
string(FIND "${out}" "\nresult 121\n" at)
if(NOT status EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "the replay of a run: status ${status}\n${err}")
endif()
file(WRITE ${WORK}/empty.zrp "")
file(WRITE ${WORK}/damaged.zrp "ZRPL\x01\x00 these bytes were never a replay")
foreach(case "missing.zrp;there is no such file" "empty.zrp;it is not a zoki replay"
             "damaged.zrp;it is damaged (its checksum does not match)")
  list(GET case 0 file)
  list(GET case 1 why)
  execute_process(COMMAND ${ZOKI} --headless --replay ${WORK}/${file}
                  RESULT_VARIABLE status ERROR_VARIABLE err TIMEOUT 60)
  expect_refusal("replay ${file}" "zoki: cannot play the replay ${WORK}/${file}: ${why}")
endforeach()
execute_process(COMMAND ${ZOKI} --headless --replay ${WORK}/played/replays/last.zrp --script ${WORK}/script.zs
                RESULT_VARIABLE status ERROR_VARIABLE err TIMEOUT 60)
expect_refusal("a replay and a script" "--replay plays a recorded run: it takes no --script")

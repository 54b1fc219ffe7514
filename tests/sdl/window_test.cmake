# Runs the zoki binary as a player would start it. -DZOKI=program -DMODE=window|nodisplay -DWORK=dir
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

if(MODE STREQUAL "nodisplay")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER
            ${ZOKI} --data-dir ${WORK}/data
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "expected exit status 1 without a display, got ${status}\n${out}${err}")
  endif()
  foreach(needle "no display" "--headless --script FILE" "--demo" "--autoplay")
    string(FIND "${err}" "${needle}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the message lacks \"${needle}\":\n${err}")
    endif()
  endforeach()
  return()
endif()

find_program(XVFB_RUN xvfb-run)
if(NOT XVFB_RUN)
  # ctest reads this line as "skipped" (SKIP_REGULAR_EXPRESSION).
  message("xvfb-run not found (Debian package xvfb): the window test is skipped")
  return()
endif()
# -a picks a free display, so parallel tests do not collide; no sound card is expected.
execute_process(
  COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x720x24 -nolisten tcp" ${ZOKI} --quit-after 2 --data-dir ${WORK}/data
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 50)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zoki in a window ended with status ${status}, expected 0\n${out}${err}")
endif()
string(FIND "${err}" "no display" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "zoki found no display under Xvfb:\n${err}")
endif()
message("${err}")

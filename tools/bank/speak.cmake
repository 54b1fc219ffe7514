# Speaks TEXT into the WAV file OUT with espeak-ng (ESPEAK). Speech is optional: when espeak-ng
# fails, OUT is left empty and zoki-bank sings that voice instead, so the build goes on.
execute_process(
  COMMAND ${ESPEAK} -v en-us+f3 -p 70 -s 200 -a 180 -w ${OUT} ${TEXT}
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(WARNING "espeak-ng could not speak '${TEXT}' (${err}); the voice will be synthesized")
  file(WRITE ${OUT} "")
endif()

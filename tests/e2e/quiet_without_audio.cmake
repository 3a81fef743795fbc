# Runs the game with one sound effect in its data tree and no audio device
# to be had (OpenAL Soft limited to ALSA, ALSA given an empty configuration),
# and checks standard error: no line of the audio libraries, and the game's
# own note that it runs without sound, once.
file(REMOVE_RECURSE ${DATA})
file(MAKE_DIRECTORY ${DATA}/system/SE)
file(COPY_FILE ${FIXTURE} ${DATA}/system/SE/Decide.wav)
file(WRITE ${DATA}/empty_alsa.conf "")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env
    ALSOFT_DRIVERS=alsa ALSA_CONFIG_PATH=${DATA}/empty_alsa.conf --unset=ALSOFT_LOGLEVEL
    WINGFALL_ANSWER=window WINGFALL_DEVICE=null WINGFALL_END_FRAME=3 WINGFALL_SIM_CLOCK=0
    SDL_VIDEODRIVER=offscreen
    ${EXE}
  WORKING_DIRECTORY ${DATA}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the game ended with ${result}:\n${err}")
endif()
if(err MATCHES "ALSA lib|AL lib")
  message(FATAL_ERROR "audio libraries printed:\n${err}")
endif()
string(REGEX MATCHALL "runs without sound" notes "${err}")
list(LENGTH notes count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one note that the game runs without sound, got ${count}:\n${err}")
endif()

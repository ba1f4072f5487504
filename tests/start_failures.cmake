cmake_minimum_required(VERSION 3.25)
# Runs vyn where it cannot start: it must say why in plain words and exit
# non-zero. -DVYN=<program> -DWORK=<scratch folder>
file(REMOVE_RECURSE "${WORK}")
# A program folder whose SYSCOM holds none of its tables.
file(MAKE_DIRECTORY "${WORK}/home/SYSCOM")

execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
            --unset=QT_QPA_PLATFORM "VYN_HOME=${WORK}/home" "${VYN}"
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out TIMEOUT 60)
string(STRIP "${err}" err)
if(rc EQUAL 0 OR NOT err MATCHES "needs a graphical display" OR err MATCHES "\n")
    message(FATAL_ERROR "without a display: status ${rc}, said:\n${err}")
endif()

execute_process(
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen "VYN_HOME=${WORK}/home" "${VYN}"
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out TIMEOUT 60)
if(NOT rc EQUAL 1 OR NOT err MATCHES "프로젝트관련 정보를 오픈하는데 오류가 발생했습니다.")
    message(FATAL_ERROR "failed start-up: status ${rc}, said:\n${err}")
endif()

# A folder another VYN runs on (its lock held, here by flock(1)): said so,
# and nothing of the folder touched.
file(MAKE_DIRECTORY "${WORK}/busy/TEMP")
execute_process(
    COMMAND flock "${WORK}/busy/TEMP/VYN.LCK"
            ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen "VYN_HOME=${WORK}/busy" "${VYN}"
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out TIMEOUT 60)
if(NOT rc EQUAL 1 OR NOT err MATCHES "이미 실행 중입니다" OR EXISTS "${WORK}/busy/SYSCOM")
    message(FATAL_ERROR "second start on a busy folder: status ${rc}, said:\n${err}")
endif()
file(REMOVE_RECURSE "${WORK}")

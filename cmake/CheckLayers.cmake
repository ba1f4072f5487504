cmake_minimum_required(VERSION 3.25)
# Fails when a lower layer includes a header of a higher one:
#   src/platform  may include platform/ only
#   src/xbase     may include xbase/ only
#   src/core      may include core/, platform/ and xbase/
#   src/calc      may include calc/ and the layers below it
#   src/panellayer (the work-panel layer) may include no panel folder and
#                 not the main window: platform/, xbase/, core/, calc/,
#                 controls/ and panellayer/ only
#   a panel folder (boq, resources, quantity, pricedb, projects, reports,
#                 costsummary, borbow, auxwindows) never includes mainwindow/
# Run as: cmake -DSOURCE_DIR=<checkout> -P CheckLayers.cmake
set(rules
    "platform|platform"
    "xbase|xbase"
    "core|core,platform,xbase"
    "calc|calc,core,platform,xbase"
    "panellayer|panellayer,controls,calc,core,platform,xbase")
set(panel_folders boq resources quantity pricedb projects reports costsummary borbow auxwindows)
set(faults "")
foreach(rule IN LISTS rules)
    string(REPLACE "|" ";" parts "${rule}")
    string(REPLACE "," ";" parts "${parts}")
    list(GET parts 0 layer)
    list(SUBLIST parts 1 -1 allowed)
    file(GLOB_RECURSE files "${SOURCE_DIR}/src/${layer}/*.h" "${SOURCE_DIR}/src/${layer}/*.cpp")
    foreach(file IN LISTS files)
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
            # A header of the file's own folder, named without a folder.
            if(NOT header MATCHES "/")
                continue()
            endif()
            string(REGEX REPLACE "/.*" "" top "${header}")
            if(NOT top IN_LIST allowed)
                file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
                string(APPEND faults "  ${rel} includes \"${header}\"\n")
            endif()
        endforeach()
    endforeach()
endforeach()
foreach(layer IN LISTS panel_folders)
    file(GLOB_RECURSE files "${SOURCE_DIR}/src/${layer}/*.h" "${SOURCE_DIR}/src/${layer}/*.cpp")
    foreach(file IN LISTS files)
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"mainwindow/")
        foreach(line IN LISTS includes)
            file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
            string(APPEND faults "  ${rel}: ${line}\n")
        endforeach()
    endforeach()
endforeach()
if(faults)
    message(FATAL_ERROR "A lower layer includes a higher one:\n${faults}")
endif()

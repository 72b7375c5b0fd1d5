# Builds the distribution folder: run as a script with MANIFEST, BIN (the build's library folder),
# COMPRESS (the compressor), DIR1 (the help folder) and DIST (the folder to make). The manifest's
# lines are description|source|name|directory|disk|compressed|required for the files to install,
# and @PROGRAM|file (the installer's own files), @MODULE|name, @ITEM|program|title and
# @DOC|help file|title.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE "${DIST}")
file(MAKE_DIRECTORY "${DIST}")

file(STRINGS "${MANIFEST}" all_lines)
set(lines "")
set(PROGRAMS "")
set(MODULES "")
set(PM_ITEMS "")
set(DOCS "")
foreach(line IN LISTS all_lines)
  if(line MATCHES "^@PROGRAM\\|(.*)$")
    list(APPEND PROGRAMS "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^@MODULE\\|(.*)$")
    list(APPEND MODULES "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^@ITEM\\|(.*)$")
    list(APPEND PM_ITEMS "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^@DOC\\|(.*)$")
    list(APPEND DOCS "${CMAKE_MATCH_1}")
  elseif(NOT line STREQUAL "")
    list(APPEND lines "${line}")
  endif()
endforeach()

# The installer itself and the libraries it runs with lie on the first disk.
foreach(p IN LISTS PROGRAMS)
  file(COPY "${p}" DESTINATION "${DIST}")
endforeach()

set(listed "")
set(entries "")
foreach(line IN LISTS lines)
  string(REPLACE "|" ";" f "${line}")
  list(GET f 1 src)
  list(APPEND listed "${src}")
  list(APPEND entries "${line}")
endforeach()

# Libraries of the build that the listed programs need join the first disk too, compressed.
set(binaries "")
foreach(line IN LISTS entries)
  string(REPLACE "|" ";" f "${line}")
  list(GET f 1 src)
  # Programs and libraries lie in the folder itself; its help/ holds pages.
  if(src MATCHES "^${BIN}/[^/]+$")
    list(APPEND binaries "${src}")
  endif()
endforeach()
file(GET_RUNTIME_DEPENDENCIES LIBRARIES ${binaries}
  RESOLVED_DEPENDENCIES_VAR deps UNRESOLVED_DEPENDENCIES_VAR unresolved
  DIRECTORIES "${BIN}" PRE_INCLUDE_REGEXES "^lib" POST_INCLUDE_REGEXES "^${BIN}/" POST_EXCLUDE_REGEXES ".*")
foreach(dep IN LISTS deps)
  if(NOT dep IN_LIST listed)
    get_filename_component(n "${dep}" NAME)
    list(APPEND entries "Library ${n}|${dep}|${n}|0|1|Y|Y")
    list(APPEND listed "${dep}")
  endif()
endforeach()

set(files_section "")
foreach(line IN LISTS entries)
  string(REPLACE "|" ";" f "${line}")
  list(GET f 0 desc)
  list(GET f 1 src)
  list(GET f 2 name)
  list(GET f 3 dir)
  list(GET f 4 disk)
  list(GET f 5 compressed)
  list(GET f 6 required)
  set(folder "${DIST}")
  if(NOT disk EQUAL 1)
    set(folder "${DIST}/disk${disk}")
  endif()
  if(NOT dir EQUAL 0)
    set(folder "${folder}/${DIR${dir}}")
  endif()
  file(MAKE_DIRECTORY "${folder}")
  if(compressed STREQUAL "Y")
    string(REGEX REPLACE ".$" "_" packed "${name}")
    execute_process(COMMAND "${COMPRESS}" "${src}" "${folder}/${packed}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "cannot compress ${src}")
    endif()
    # The expanded file takes the permissions of what lies on the disk.
    file(CHMOD "${folder}/${packed}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(COPY_FILE "${src}" "${folder}/${name}")
  endif()
  set(optional "")
  if(required STREQUAL "N")
    set(optional "N")
  endif()
  set(yes "")
  if(compressed STREQUAL "Y")
    set(yes "Y")
  endif()
  string(APPEND files_section "${desc},${name},${dir},${disk},${yes},${optional},\n")
endforeach()

set(modules_section "")
foreach(m IN LISTS MODULES)
  string(APPEND modules_section "${m}\n")
endforeach()
set(items_section "")
foreach(i IN LISTS PM_ITEMS)
  string(REPLACE "|" "," i "${i}")
  string(APPEND items_section "${i},\n")
endforeach()
set(docs_section "")
foreach(d IN LISTS DOCS)
  string(REPLACE "|" "," d "${d}")
  string(APPEND docs_section "${d}\n")
endforeach()

file(WRITE "${DIST}/SETUP.INF" "; Orvel 2.0 distribution script, made by the build.\r
[Disks]\r
1=Orvel 2.0 Disk 1 - Programs\r
2=Orvel 2.0 Disk 2 - Tools and Help\r
[Application]\r
DefDir=orvel\r
PMGroup=ORVEL.GRP\r
PMName=Orvel 2.0\r
[Dirs]\r
1=${DIR1}\r
[Files]\r
")
string(REPLACE "\n" "\r\n" files_section "${files_section}")
string(REPLACE "\n" "\r\n" modules_section "${modules_section}")
string(REPLACE "\n" "\r\n" items_section "${items_section}")
string(REPLACE "\n" "\r\n" docs_section "${docs_section}")
file(APPEND "${DIST}/SETUP.INF" "${files_section}[Modules]\r\n${modules_section}[PM Info]\r\n${items_section}[DocFiles]\r\n${docs_section}")
file(WRITE "${DIST}/SETUP.LOG" "[Added Files]\r\n")
file(WRITE "${DIST}/QSSOUND.INI" "[Orvel 2.0]\r\n")

# Turns components.txt into what the build needs of it:
#   JSON       the app's licence page: [{name, use, licence, licenceName, copyright,
#              text, script}], each text in full, compiled into the app as a resource
#   COPYRIGHT  the Debian package's copyright file, in the machine-readable format
# Run with cmake -DLIST=… -DJSON=… -DCOPYRIGHT=… -P generate.cmake. A stanza with a
# field missing or a text file that is not there stops the build, so the page and the
# package cannot leave a component out or show it without its licence.
cmake_minimum_required(VERSION 3.25)

get_filename_component(dir "${LIST}" DIRECTORY)
# The list holds no semicolons (checked below), so its lines make a CMake list.
file(STRINGS "${LIST}" lines ENCODING UTF-8)

set(fields Name Use Licence Licence-Name Copyright Texts)
set(count 0)
foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line STREQUAL "")
        continue()
    endif()
    if(NOT line MATCHES "^([A-Za-z-]+): *(.*)$")
        message(FATAL_ERROR "${LIST}: not a field: ${line}")
    endif()
    set(key "${CMAKE_MATCH_1}")
    set(value "${CMAKE_MATCH_2}")
    if(key STREQUAL "Name")
        math(EXPR count "${count} + 1")
    elseif(count EQUAL 0)
        message(FATAL_ERROR "${LIST}: ${key} before the first Name")
    endif()
    if(NOT key IN_LIST fields AND NOT key STREQUAL "Files" AND NOT key STREQUAL "Script")
        message(FATAL_ERROR "${LIST}: unknown field ${key}")
    endif()
    set(c${count}_${key} "${value}")
endforeach()
if(count EQUAL 0)
    message(FATAL_ERROR "${LIST} names no component")
endif()
file(READ "${LIST}" raw)
if(raw MATCHES ";")
    message(FATAL_ERROR "${LIST}: no semicolons, please (the list is read as CMake lists)")
endif()

function(json_escape out text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "\r" "" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    string(REPLACE "\t" "\\t" text "${text}")
    string(ASCII 12 formfeed)
    string(REPLACE "${formfeed}" "\\f" text "${text}")
    set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# The copyright format's body lines: indented by one space, an empty line as " .".
function(dep5_body out text)
    string(REPLACE "\r" "" text "${text}")
    string(REGEX REPLACE "\n+$" "" text "${text}")
    string(REPLACE "\n" "\n " text " ${text}")
    string(REGEX REPLACE "\n [ \t]*\n" "\n .\n" text "${text}")
    string(REGEX REPLACE "\n [ \t]*\n" "\n .\n" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Debian's name for the MIT licence is Expat ("MIT" names several texts there).
function(dep5_licence out spdx)
    if(spdx STREQUAL "MIT")
        set(spdx Expat)
    endif()
    set(${out} "${spdx}" PARENT_SCOPE)
endfunction()

set(json "[\n")
set(files_stanzas "")
set(elsewhere "")
set(dep5_licences "")
foreach(i RANGE 1 ${count})
    foreach(f IN LISTS fields)
        if("${c${i}_${f}}" STREQUAL "")
            message(FATAL_ERROR "${LIST}: ${c${i}_Name} has no ${f}")
        endif()
    endforeach()
    set(text "")
    string(REPLACE " " ";" texts "${c${i}_Texts}")
    foreach(t IN LISTS texts)
        if(NOT EXISTS "${dir}/${t}")
            message(FATAL_ERROR "${LIST}: ${c${i}_Name}: licence text ${t} is not there")
        endif()
        file(READ "${dir}/${t}" one)
        string(REGEX REPLACE "^[\r\n]+" "" one "${one}")
        string(REGEX REPLACE "[ \t\r\n]+$" "" one "${one}")
        if(one STREQUAL "")
            message(FATAL_ERROR "${LIST}: ${c${i}_Name}: licence text ${t} is empty")
        endif()
        if(NOT text STREQUAL "")
            string(APPEND text "\n\n\n")
        endif()
        string(APPEND text "${one}")
    endforeach()

    set(entry "")
    foreach(pair name:Name use:Use licence:Licence licenceName:Licence-Name copyright:Copyright script:Script)
        string(REPLACE ":" ";" pair "${pair}")
        list(GET pair 0 key)
        list(GET pair 1 field)
        json_escape(value "${c${i}_${field}}")
        string(APPEND entry "  \"${key}\": ${value},\n")
    endforeach()
    json_escape(value "${text}")
    string(APPEND entry "  \"text\": ${value}\n")
    if(i GREATER 1)
        string(APPEND json ",\n")
    endif()
    string(APPEND json "{\n${entry}}")

    dep5_licence(licence "${c${i}_Licence}")
    if(NOT "${c${i}_Files}" STREQUAL "")
        string(REPLACE " and " "\n           " holders "${c${i}_Copyright}")
        string(APPEND files_stanzas "\nFiles: ${c${i}_Files}\nCopyright: ${holders}\nLicense: ${licence}\n"
                                    "Comment: ${c${i}_Name}: ${c${i}_Use}.\n")
        if(NOT licence IN_LIST dep5_licences)
            list(APPEND dep5_licences "${licence}")
            set(dep5_text_${licence} "${text}")
        endif()
    else()
        string(APPEND elsewhere "\n ${c${i}_Name} (${c${i}_Licence}): ${c${i}_Use}")
    endif()
endforeach()
string(APPEND json "\n]\n")

set(dep5 "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Zorvane CBT
Upstream-Contact: Zorvane <support@zorvane.ng>
Source: https://zorvane.ng/cbt/
Comment: The MathJax packages are bundled by the build into the typesetting script
 compiled into zorvane-cbt, with their notices. The programs also use these
 components, from Debian's own packages (each with its copyright file) or, for
 header-only libraries, compiled into them; the app lists each with its licence
 text under Settings, About, \"Open-source licences\":
 .${elsewhere}
${files_stanzas}")
foreach(licence IN LISTS dep5_licences)
    dep5_body(body "${dep5_text_${licence}}")
    string(APPEND dep5 "\nLicense: ${licence}\n${body}\n")
endforeach()

file(WRITE "${JSON}.new" "${json}")
file(COPY_FILE "${JSON}.new" "${JSON}" ONLY_IF_DIFFERENT)
file(REMOVE "${JSON}.new")
file(WRITE "${COPYRIGHT}.new" "${dep5}")
file(COPY_FILE "${COPYRIGHT}.new" "${COPYRIGHT}" ONLY_IF_DIFFERENT)
file(REMOVE "${COPYRIGHT}.new")

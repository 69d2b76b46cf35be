# Gathers the guide's pictures into OUT: for each line "picture screenshot" of MAP,
# the screenshot the tests took (BUILD/screenshot) when it is there, else the copy in
# FALLBACK (when given). Files are copied only when they differ, and STAMP (when
# given) is rewritten only when a picture changed, so the help is compiled again only
# then.
#   cmake -DMAP=... -DBUILD=... -DOUT=... [-DFALLBACK=...] [-DSTAMP=...] -P CollectImages.cmake
file(STRINGS ${MAP} _lines REGEX "^[^#]")
file(MAKE_DIRECTORY ${OUT})
set(_summary "")
foreach(_line IN LISTS _lines)
    string(REGEX MATCHALL "[^ \t]+" _words "${_line}")
    list(LENGTH _words _count)
    if(NOT _count EQUAL 2)
        message(FATAL_ERROR "${MAP}: not a \"picture screenshot\" line: ${_line}")
    endif()
    list(GET _words 0 _picture)
    list(GET _words 1 _shot)
    if(EXISTS ${BUILD}/${_shot})
        set(_source ${BUILD}/${_shot})
    elseif(DEFINED FALLBACK AND EXISTS ${FALLBACK}/${_picture})
        set(_source ${FALLBACK}/${_picture})
    elseif(DEFINED FALLBACK)
        message(FATAL_ERROR "No picture ${_picture}: neither ${BUILD}/${_shot} nor ${FALLBACK}/${_picture}")
    else()
        continue()  # updating the committed copies: only from screenshots taken
    endif()
    file(COPY_FILE ${_source} ${OUT}/${_picture} ONLY_IF_DIFFERENT)
    file(SHA256 ${OUT}/${_picture} _hash)
    string(APPEND _summary "${_picture} ${_hash}\n")
endforeach()
if(DEFINED STAMP)
    set(_old "")
    if(EXISTS ${STAMP})
        file(READ ${STAMP} _old)
    endif()
    if(NOT _old STREQUAL _summary)
        file(WRITE ${STAMP} "${_summary}")
    endif()
endif()

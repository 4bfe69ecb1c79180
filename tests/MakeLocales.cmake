# Builds en_US.UTF-8, de_DE.UTF-8 and ja_JP.UTF-8 into OUT with localedef (quietly: a
# missing localedef only makes the separator and catalogue cases skip).
file(MAKE_DIRECTORY ${OUT})
foreach(locale en_US de_DE ja_JP)
  if(NOT EXISTS ${OUT}/${locale}.UTF-8)
    execute_process(COMMAND localedef -i ${locale} -f UTF-8 ${OUT}/${locale}.UTF-8
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  endif()
endforeach()

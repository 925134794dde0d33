# Puts the compiled converter into the page's worker script, so that the page
# stays one file that works from disk:
#   cmake -DPAGE=palramp.html -DCONVERTER=converter.js -DOUTPUT=out.html -P page.cmake
file(READ "${PAGE}" page)
file(READ "${CONVERTER}" converter)
set(mark "{{{ CONVERTER }}}")
string(FIND "${page}" "${mark}" at)
string(FIND "${page}" "${mark}" last REVERSE)
if(at EQUAL -1 OR NOT at EQUAL last)
  message(FATAL_ERROR "${PAGE} must hold ${mark} once, where the converter goes")
endif()
# Inside a script element, the text may not end it.
string(TOLOWER "${converter}" lower)
string(FIND "${lower}" "</script" closes)
if(NOT closes EQUAL -1)
  message(FATAL_ERROR "${CONVERTER} holds </script, which would end the page's worker script")
endif()
string(REPLACE "${mark}" "${converter}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")

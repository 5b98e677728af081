# One sanitizer set per build tree: "address" (AddressSanitizer with
# UndefinedBehaviorSanitizer) or "thread" (ThreadSanitizer).
set(TOLVERING_SANITIZE "" CACHE STRING "address, thread or empty")
if(TOLVERING_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(TOLVERING_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT TOLVERING_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TOLVERING_SANITIZE must be address, thread or empty")
endif()

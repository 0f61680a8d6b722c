# Static linking of the programs: a short run is mostly start-up, and with shared libraries every
# run pays the loader for mapping, relocating and binding libstdc++ and libc before main().
include(CheckCXXSourceCompiles)

option(MOJISIFT_STATIC "Link the programs statically (faster start-up), where the toolchain can" ON)

set(MOJISIFT_LINK_STATIC OFF)
# The sanitizers' run-times need the shared libraries.
if(MOJISIFT_STATIC AND NOT MOJISIFT_SANITIZE AND NOT MOJISIFT_TSAN AND NOT MOJISIFT_FUZZ)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static -pthread)
  check_cxx_source_compiles("
#include <thread>
int main() { std::thread t([] {}); t.join(); }" MOJISIFT_CAN_LINK_STATIC)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(MOJISIFT_CAN_LINK_STATIC)
    set(MOJISIFT_LINK_STATIC ON)
  endif()
endif()

# mojisift_static_program(NAME): links the program target NAME statically when that is possible.
function(mojisift_static_program name)
  if(MOJISIFT_LINK_STATIC)
    target_link_options(${name} PRIVATE -static)
  endif()
endfunction()

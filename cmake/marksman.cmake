# Warnings and sanitizers, applied per target so third-party headers stay quiet.
function(marksman_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wno-missing-field-initializers)
  if(MARKSMAN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Debug builds still optimise a little: unoptimised vector maths makes a
# played level crawl, and the sanitizers work best at -O1 anyway.
add_compile_options($<$<CONFIG:Debug>:-Og>)
if(MARKSMAN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O1)
  add_link_options(-fsanitize=address,undefined)
endif()
if(MARKSMAN_FUZZ)
  # Every library is built for coverage, so the harnesses under fuzz/ steer by it.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(MARKSMAN_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Precompiled headers: the standard library, GLM and JSON pieces nearly every
# file of the game includes. They halve the sanitized build's compile time.
set(MARKSMAN_PCH_HEADERS
  <algorithm> <array> <cmath> <cstdint> <functional> <map> <memory> <optional>
  <string> <string_view> <unordered_map> <utility> <vector>
  <glm/glm.hpp> <glm/gtc/quaternion.hpp> <nlohmann/json.hpp>)
option(MARKSMAN_PCH "Build with precompiled headers" ON)
function(marksman_pch target)
  if(MARKSMAN_PCH)
    target_precompile_headers(${target} PRIVATE ${MARKSMAN_PCH_HEADERS} ${ARGN})
  endif()
endfunction()

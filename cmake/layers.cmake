# Include roots per layer. Every library sees only the roots of the layers it links, so a
# wrong include (the framework reaching into res/, a backend into the framework, the program
# into a backend) finds no file and fails to build. A root is a folder of links into the
# source tree holding just that layer's folders; tests, tools and benchmarks, which look at
# every layer, include from the source tree itself.
set(VELTRANE_ROOTS ${PROJECT_BINARY_DIR}/include_roots)

# veltrane_layer_root(<target> <root name> <path>...): the paths (folders or single files,
# relative to the source tree) as the include root <root name>, public on <target>.
function(veltrane_layer_root target name)
  set(root ${VELTRANE_ROOTS}/${name})
  file(REMOVE_RECURSE ${root})
  foreach(path ${ARGN})
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC COPY_ON_ERROR)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# An executable's backend: the library it links, chosen at start. An executable that carries
# one backend only (tests, tools, benchmarks on the memory backend) gets its choosing object,
# <backend>_chosen, when there is one; the programs choose in main.
function(veltrane_backend_for target backend)
  target_link_libraries(${target} PRIVATE ${backend})
  if(TARGET ${backend}_chosen)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${backend}_chosen>)
  endif()
endfunction()

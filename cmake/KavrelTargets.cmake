# Shared helpers for the project's targets.

# Precompiled headers: the Qt and JSON headers that nearly every file includes.
set(KAVREL_PCH_HEADERS
  <QtCore/QtCore>
  <QtGui/QtGui>
  <QtWidgets/QtWidgets>
  <nlohmann/json.hpp>
  <QCoroTask>
  <memory>
  <optional>
  <string>
  <vector>
  <functional>
)

# Unity build of one target (see the top-level CMakeLists.txt). A batch takes files of one
# folder only, so a screen's batch holds screens of its own area, and a change to one file
# recompiles its neighbours in that folder alone; a folder's files are spread evenly over its
# batches. Files of one batch share a translation unit: file-local helpers need names that no
# other file of the target uses (tools/checks/check_unity_names.sh).
function(kavrel_unity target)
  if(NOT KAVREL_UNITY_BATCH_SIZE GREATER 0)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  set(folders "")
  foreach(src ${sources})
    get_filename_component(dir "${src}" DIRECTORY)
    file(RELATIVE_PATH dir "${PROJECT_SOURCE_DIR}" "${dir}")
    string(MAKE_C_IDENTIFIER "${dir}" key)
    if(NOT DEFINED files_${key})
      list(APPEND folders ${key})
      set(files_${key} "")
    endif()
    list(APPEND files_${key} "${src}")
  endforeach()
  foreach(key ${folders})
    list(LENGTH files_${key} count)
    math(EXPR batches "(${count} + ${KAVREL_UNITY_BATCH_SIZE} - 1) / ${KAVREL_UNITY_BATCH_SIZE}")
    set(index 0)
    foreach(src ${files_${key}})
      math(EXPR batch "${index} * ${batches} / ${count}")
      set_source_files_properties("${src}" TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${key}_${batch}")
      math(EXPR index "${index} + 1")
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # GCC gives this warning for a class defined in an included file (a header, it assumes) whose
  # member has a type of an anonymous namespace, as coroutine frames and lambdas of a .cpp file
  # do. A batch includes its .cpp files, so every such frame would warn, though each file is
  # still compiled exactly once.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# Staging: `cmake --install <build> --prefix <root>` lays out an installed launcher root.
#   <root>/ZelanLauncher.exe                              the launcher (launcher/shell)
#   <root>/ZelanLauncher/Content/Paks/ZelanLauncher-WindowsNoEditor.pak
#                                                         its shipped config and content
#   <root>/ZelanLauncher/Binaries/Win64/aliyun/           the log-service stand-in (analytics)
#   <root>/ZelanLauncher/Saved/
#   <root>/7-Zip/7z.exe                                   a link to Debian's 7zz
#   <root>/ExtractListener.bat                            applies a self-updater package
#   <root>/ZelanLauncherListener/ZelanLauncherListener.exe   the self-updater, when it is built,
#   <root>/ZelanLauncherListener/ZelanLauncherListener/   with its own project folder: base pak,
#                                                         Binaries/Win64/aliyun/ and Saved/
# A project's config and content ship in its base pak, made at install time from the folders
# Config/ and Content/ of its shipped data; the engine mounts it at start.

# zl_stage_base_pak(<project folder> <name> <source folder>): packs <source>/Config and
# <source>/Content into <root>/<project folder>/Content/Paks/<name>-WindowsNoEditor.pak.
function(zl_stage_base_pak project name source)
  install(CODE "
    set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(pak \"\${root}/${project}/Content/Paks/${name}-WindowsNoEditor.pak\")
    set(parts)
    foreach(part Config Content)
      if(IS_DIRECTORY \"${source}/\${part}\")
        list(APPEND parts \${part})
      endif()
    endforeach()
    file(MAKE_DIRECTORY \"\${root}/${project}/Content/Paks\")
    file(REMOVE \"\${pak}\")
    execute_process(COMMAND \"${CMAKE_COMMAND}\" -E tar cf \"\${pak}\" --format=zip \${parts}
                    WORKING_DIRECTORY \"${source}\" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR \"The base pak cannot be written: \${pak}\")
    endif()
    message(STATUS \"Base pak: \${pak}\")
  ")
endfunction()

zl_stage_base_pak(ZelanLauncher ZelanLauncher ${PROJECT_SOURCE_DIR}/content)

install(DIRECTORY DESTINATION ZelanLauncher/Saved)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/content/Root/ExtractListener.bat DESTINATION .)
install(CODE [[
  set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  file(MAKE_DIRECTORY "${root}/7-Zip")
  if(NOT EXISTS "${root}/7-Zip/7z.exe")
    file(CREATE_LINK /usr/bin/7zz "${root}/7-Zip/7z.exe" SYMBOLIC)
  endif()
]])

# The self-updater, once its program is part of the build. Its shipped data lies in
# updater/content/{Config,Content}.
if(TARGET ZelanLauncherListener)
  install(TARGETS ZelanLauncherListener RUNTIME DESTINATION ZelanLauncherListener)
  zl_stage_base_pak(ZelanLauncherListener/ZelanLauncherListener ZelanLauncherListener
                    ${PROJECT_SOURCE_DIR}/updater/content)
  install(DIRECTORY DESTINATION ZelanLauncherListener/ZelanLauncherListener/Saved)
  install(TARGETS quill_log_service
          LIBRARY DESTINATION ZelanLauncherListener/ZelanLauncherListener/Binaries/Win64/aliyun
          COMPONENT analytics)
endif()

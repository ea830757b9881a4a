# The two install forms, both made from the installation manifest (setup/installer/manifest.txt):
#  - the per-user tree: `cmake --install <build> --prefix <folder>` lays out <folder>/Varnosk,
#    writes the installation's registry values into the installing user's hives and puts the
#    menu entries under <folder>/share;
#  - the Debian package: the `deb` target stages the package layout with the component `deb`
#    (never part of a plain install) and builds the package from it (setup/installer/make_deb.sh).
# Included last from the top CMakeLists.txt, once every target the manifest names exists.
# A fuzzing build makes only its fuzz targets: there is nothing to install.
if(VZK_FUZZ)
  return()
endif()

set(VZK_PACKAGE_NAME varnosk)
set(VZK_PACKAGE_VERSION 2.00.08.33)
find_program(VZK_DPKG dpkg)
if(VZK_DPKG)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE VZK_PACKAGE_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
else()
  set(VZK_PACKAGE_ARCH all)
endif()
set(VZK_PACKAGE_HIVE /var/lib/varnosk/registry/registry-system.cfg)
if(NOT VZK_REGISTRY_SYSTEM_DEFAULT STREQUAL VZK_PACKAGE_HIVE)
  message(STATUS "Install: the package of this build is for tests: its programs find the system hive only "
                 "through VZK_REGISTRY_SYSTEM (a package to install: -DVZK_REGISTRY_SYSTEM_DEFAULT=${VZK_PACKAGE_HIVE})")
endif()
set(VZK_HOME_PAGE "" CACHE STRING "Address of the product's home page for the menu's home-page entry (empty: the installed README)")
set(VZK_INSTALLER_DIR ${PROJECT_SOURCE_DIR}/setup/installer)
set(VZK_INSTALL_OUT ${CMAKE_BINARY_DIR}/installer)
file(MAKE_DIRECTORY ${VZK_INSTALL_OUT}/share ${VZK_INSTALL_OUT}/unit)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VZK_INSTALLER_DIR}/manifest.txt)

# The server's unit is named as the service layer names the server's service.
file(STRINGS ${PROJECT_SOURCE_DIR}/tqor/qor_srvc/include/tqor/service_shell.h vzk_title REGEX "TQOR_MODULE_TITLE =")
file(STRINGS ${PROJECT_SOURCE_DIR}/tqor/qor_srvc/include/tqor/service_shell.h vzk_version REGEX "TQOR_SERVICE_VERSION =")
string(REGEX REPLACE ".*= \"([^\"]*)\".*" "\\1" vzk_title "${vzk_title}")
string(REGEX REPLACE ".*= \"([^\"]*)\".*" "\\1" vzk_version "${vzk_version}")
string(REGEX REPLACE "[^A-Za-z0-9._-]" "-" VZK_SERVER_UNIT "${vzk_title} ${vzk_version}.service")

set(pkg_root /usr/lib/varnosk)
set(pkg_bin ${pkg_root}/bin)
set(pkg_docs /usr/share/varnosk/docs)

# The lists that the tests compare with what is installed: every path of the tree (relative
# to the prefix) and of the package, with generator expressions for the targets' file names.
set(tree_list "")
set(pkg_list "")
set(pkg_links "")
set(reg_lines "")
set(menu_ids "")

# Strips a path of its leading "/" for a DESTINATION below the staging prefix.
function(vzk_pkg_dest out path)
  string(REGEX REPLACE "^/" "" p "${path}")
  set(${out} "${p}" PARENT_SCOPE)
endfunction()

file(STRINGS ${VZK_INSTALLER_DIR}/manifest.txt manifest_lines)
foreach(line IN LISTS manifest_lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  string(REPLACE "|" ";" fields "${line}")
  set(f "")
  foreach(x IN LISTS fields)
    string(STRIP "${x}" x)
    list(APPEND f "${x}")
  endforeach()
  list(GET f 0 kind)

  if(kind STREQUAL "folder")
    list(GET f 1 tree)
    list(GET f 2 pkg)
    if(NOT tree STREQUAL "-")
      install(DIRECTORY DESTINATION ${tree} COMPONENT tree)
      string(APPEND tree_list "${tree}/\n")
    endif()
    if(NOT pkg STREQUAL "-")
      vzk_pkg_dest(d ${pkg})
      install(DIRECTORY DESTINATION ${d} COMPONENT deb EXCLUDE_FROM_ALL)
      string(APPEND pkg_list "${pkg}/\n")
      if(pkg MATCHES "^/var/")
        list(APPEND VZK_PACKAGE_STATE_DIRS ${pkg})
      endif()
    endif()

  elseif(kind STREQUAL "program" OR kind STREQUAL "support")
    if(kind STREQUAL "program")
      list(GET f 2 target)
    else()
      list(GET f 1 target)
    endif()
    if(NOT TARGET ${target})
      message(STATUS "Install: ${target} is not built here and is left out of both install forms")
      continue()
    endif()
    # The installed programs find the libraries of their own folder.
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      set(what RUNTIME)
    else()
      set(what LIBRARY)
    endif()
    install(TARGETS ${target} ${what} DESTINATION Varnosk/bin COMPONENT tree)
    install(TARGETS ${target} ${what} DESTINATION usr/lib/varnosk/bin COMPONENT deb EXCLUDE_FROM_ALL)
    # The deb target stages what the build made: it needs every installed target built.
    list(APPEND VZK_INSTALLED_TARGETS ${target})
    string(APPEND tree_list "Varnosk/bin/$<TARGET_FILE_NAME:${target}>\n")
    string(APPEND pkg_list "${pkg_bin}/$<TARGET_FILE_NAME:${target}>\n")

  elseif(kind STREQUAL "file")
    list(GET f 2 src)
    list(GET f 3 tree)
    list(GET f 4 pkg)
    get_filename_component(tdir ${tree} DIRECTORY)
    get_filename_component(pdir ${pkg} DIRECTORY)
    vzk_pkg_dest(pdir ${pdir})
    install(FILES ${VZK_ROOT_DIR}/${src} DESTINATION ${tdir} COMPONENT tree)
    install(FILES ${VZK_ROOT_DIR}/${src} DESTINATION ${pdir} COMPONENT deb EXCLUDE_FROM_ALL)
    string(APPEND tree_list "${tree}\n")
    string(APPEND pkg_list "${pkg}\n")

  elseif(kind STREQUAL "text")
    list(GET f 2 name)
    list(GET f 3 src)
    if(NOT TARGET cfg_${name})
      message(FATAL_ERROR "Install: the manifest names cfg/${name}.cfg, which no vzk_generate_cfg makes")
    endif()
    list(APPEND VZK_INSTALLED_TARGETS cfg_${name})
    install(FILES ${VZK_ROOT_DIR}/cfg/${name}.cfg DESTINATION Varnosk/cfg COMPONENT tree)
    install(FILES ${PROJECT_SOURCE_DIR}/${src} DESTINATION usr/share/varnosk/cfg RENAME ${name}.txt
            COMPONENT deb EXCLUDE_FROM_ALL)
    list(APPEND VZK_PACKAGE_TEXTS ${name})
    string(APPEND tree_list "Varnosk/cfg/${name}.cfg\n")
    string(APPEND pkg_list "/usr/share/varnosk/cfg/${name}.txt\n")

  elseif(kind STREQUAL "link")
    list(GET f 1 path)
    list(GET f 2 to)
    string(APPEND pkg_links "${path}|${to}\n")
    string(APPEND pkg_list "${path} -> ${to}\n")

  elseif(kind STREQUAL "value")
    list(GET f 1 key)
    list(GET f 2 name)
    list(GET f 3 type)
    list(GET f 4 data)
    list(APPEND reg_lines "${key}|${name}|${type}|${data}")

  elseif(kind STREQUAL "group")
    list(GET f 1 id)
    list(GET f 2 name)
    set(group_${id} "${name}")
    list(APPEND group_ids ${id})

  elseif(kind STREQUAL "menu" OR kind STREQUAL "help")
    list(GET f 1 id)
    list(APPEND menu_ids ${id})
    set(menu_${id}_kind ${kind})
    list(GET f 2 menu_${id}_group)
    list(GET f 3 menu_${id}_name)
    if(kind STREQUAL "menu")
      list(GET f 4 menu_${id}_target)
      list(GET f 5 menu_${id}_pkg)
      list(GET f 6 menu_${id}_tree)
      list(GET f 7 menu_${id}_terminal)
    else()
      list(GET f 4 menu_${id}_page)
    endif()

  elseif(kind STREQUAL "register")
    list(GET f 1 target)
    list(APPEND VZK_PACKAGE_MODULES $<TARGET_FILE_NAME:${target}>)

  elseif(kind STREQUAL "left")
    # Kept in the manifest with its reason; nothing is installed.
  else()
    message(FATAL_ERROR "Install: unknown manifest line: ${line}")
  endif()
endforeach()

# The documentation pages: the help entries link to them.
file(GLOB vzk_doc_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
list(APPEND vzk_doc_pages ${PROJECT_SOURCE_DIR}/README.md)
list(SORT vzk_doc_pages)
install(FILES ${vzk_doc_pages} DESTINATION Varnosk/docs COMPONENT tree)
install(FILES ${vzk_doc_pages} DESTINATION usr/share/varnosk/docs COMPONENT deb EXCLUDE_FROM_ALL)
foreach(p IN LISTS vzk_doc_pages)
  get_filename_component(n ${p} NAME)
  string(APPEND tree_list "Varnosk/docs/${n}\n")
  string(APPEND pkg_list "/usr/share/varnosk/docs/${n}\n")
endforeach()

# The desktop category that puts an entry into its menu group: varnosk-server gives
# X-Varnosk-Server.
function(vzk_menu_category out group)
  string(REPLACE "-" ";" words "${group}")
  set(c "X")
  foreach(w IN LISTS words)
    string(SUBSTRING "${w}" 0 1 first)
    string(SUBSTRING "${w}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND c "-${first}${rest}")
  endforeach()
  set(${out} "${c}" PARENT_SCOPE)
endfunction()

# Menu entries: a desktop file per entry, a .directory file per group and, in the package,
# the merged menu that puts them into the groups. @BIN@ and @DOCS@ are put in at install
# time for the tree (its prefix is known then) and here for the package.
set(VZK_MENU_TEMPLATES ${VZK_INSTALL_OUT}/menu-templates)
file(MAKE_DIRECTORY ${VZK_MENU_TEMPLATES}/tree ${VZK_INSTALL_OUT}/menu/applications ${VZK_INSTALL_OUT}/menu/desktop-directories)
set(menu_xml "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n  \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n<Menu>\n  <Name>Applications</Name>\n")
foreach(g IN LISTS group_ids)
  set(dir "[Desktop Entry]\nType=Directory\nName=${group_${g}}\nIcon=folder\n")
  file(WRITE ${VZK_INSTALL_OUT}/menu/desktop-directories/${g}.directory "${dir}")
  install(FILES ${VZK_INSTALL_OUT}/menu/desktop-directories/${g}.directory DESTINATION share/desktop-directories COMPONENT tree)
  install(FILES ${VZK_INSTALL_OUT}/menu/desktop-directories/${g}.directory DESTINATION usr/share/desktop-directories
          COMPONENT deb EXCLUDE_FROM_ALL)
  string(APPEND tree_list "share/desktop-directories/${g}.directory\n")
  string(APPEND pkg_list "/usr/share/desktop-directories/${g}.directory\n")
endforeach()
# The main group holds the three others, as the program group holds its folders. An
# application joins its group by its category; a link (a help page) has none and is named.
foreach(id IN LISTS menu_ids)
  if(menu_${id}_kind STREQUAL "help")
    list(APPEND links_${menu_${id}_group} ${id}.desktop)
  endif()
endforeach()
function(vzk_menu_group out g indent)
  vzk_menu_category(cat ${g})
  set(x "${indent}<Menu>\n${indent}  <Name>${group_${g}}</Name>\n${indent}  <Directory>${g}.directory</Directory>\n")
  string(APPEND x "${indent}  <Include>\n${indent}    <Category>${cat}</Category>\n")
  foreach(l IN LISTS links_${g})
    string(APPEND x "${indent}    <Filename>${l}</Filename>\n")
  endforeach()
  string(APPEND x "${indent}  </Include>\n")
  set(${out} "${x}" PARENT_SCOPE)
endfunction()
vzk_menu_group(main varnosk "  ")
string(APPEND menu_xml "${main}")
foreach(g IN LISTS group_ids)
  if(NOT g STREQUAL "varnosk")
    vzk_menu_group(sub ${g} "    ")
    string(APPEND menu_xml "${sub}    </Menu>\n")
  endif()
endforeach()
string(APPEND menu_xml "  </Menu>\n</Menu>\n")
file(WRITE ${VZK_INSTALL_OUT}/menu/varnosk.menu "${menu_xml}")
install(FILES ${VZK_INSTALL_OUT}/menu/varnosk.menu DESTINATION etc/xdg/menus/applications-merged
        COMPONENT deb EXCLUDE_FROM_ALL)
string(APPEND pkg_list "/etc/xdg/menus/applications-merged/varnosk.menu\n")

set(tree_menu_files "")
foreach(id IN LISTS menu_ids)
  vzk_menu_category(cat ${menu_${id}_group})
  if(menu_${id}_kind STREQUAL "menu")
    if(NOT menu_${id}_target STREQUAL "-" AND NOT TARGET ${menu_${id}_target})
      message(STATUS "Install: the menu entry ${id} is left out: ${menu_${id}_target} is not built here")
      continue()
    endif()
    set(term ${menu_${id}_terminal})
    set(head "[Desktop Entry]\nType=Application\nName=${menu_${id}_name}\nIcon=utilities-system-monitor\nTerminal=${term}\nCategories=System;Monitor;${cat};\n")
    string(REPLACE "@BIN@" "${pkg_bin}" pexec "${menu_${id}_pkg}")
    string(REPLACE "@UNIT@" "${VZK_SERVER_UNIT}" pexec "${pexec}")
    set(ptext "${head}Exec=${pexec}\n")
    set(ttext "${head}Exec=${menu_${id}_tree}\n")
  else()
    set(page ${menu_${id}_page})
    set(head "[Desktop Entry]\nType=Link\nName=${menu_${id}_name}\nIcon=help-browser\n")
    if(page STREQUAL "@HOMEPAGE@" AND NOT VZK_HOME_PAGE STREQUAL "")
      set(ptext "${head}URL=${VZK_HOME_PAGE}\n")
      set(ttext "${ptext}")
    else()
      if(page STREQUAL "@HOMEPAGE@")
        set(page README.md)
      endif()
      set(ptext "${head}URL=file://${pkg_docs}/${page}\n")
      set(ttext "${head}URL=file://@DOCS@/${page}\n")
    endif()
  endif()
  file(WRITE ${VZK_INSTALL_OUT}/menu/applications/${id}.desktop "${ptext}")
  file(WRITE ${VZK_MENU_TEMPLATES}/tree/${id}.desktop "${ttext}")
  install(FILES ${VZK_INSTALL_OUT}/menu/applications/${id}.desktop DESTINATION usr/share/applications
          COMPONENT deb EXCLUDE_FROM_ALL)
  list(APPEND tree_menu_files ${id}.desktop)
  string(APPEND tree_list "share/applications/${id}.desktop\n")
  string(APPEND pkg_list "/usr/share/applications/${id}.desktop\n")
endforeach()

# The tree's menu entries, with the paths of the prefix it is installed under.
install(CODE "
  set(vzk_tree \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/Varnosk\")
  get_filename_component(vzk_tree \"\${vzk_tree}\" ABSOLUTE)
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications\")
  foreach(f ${tree_menu_files})
    file(READ \"${VZK_MENU_TEMPLATES}/tree/\${f}\" text)
    string(REPLACE \"@BIN@\" \"\${vzk_tree}/bin\" text \"\${text}\")
    string(REPLACE \"@DOCS@\" \"\${vzk_tree}/docs\" text \"\${text}\")
    file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/\${f}\" \"\${text}\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/\${f}\")
  endforeach()
" COMPONENT tree)

# The tree's registry values: written into the installing user's system hive (the file that
# VZK_REGISTRY_SYSTEM names, else ~/.vzk/registry-system.cfg) with the tree's real root.
# NewInstall stays true: the launcher's first start completes the installation.
set(reg_code "")
set(reg_sh "")
foreach(r IN LISTS reg_lines)
  string(REPLACE "|" ";" r "${r}")
  list(GET r 0 key)
  list(GET r 1 name)
  list(GET r 2 type)
  list(GET r 3 data)
  string(REPLACE "\\" "\\\\" ckey "${key}")
  string(REPLACE "@ROOT@" "\${vzk_tree}" cdata "${data}")
  string(APPEND reg_code "  vzk_reg(\"${ckey}\" \"${name}\" ${type} \"${cdata}\")\n")
  string(REPLACE "@ROOT@" "${pkg_root}" sdata "${data}")
  string(APPEND reg_sh "    \"\$VZKINSTALL\" -value '${key}' '${name}' ${type} '${sdata}'\n")
endforeach()
install(CODE "
  set(vzk_tree \"\${CMAKE_INSTALL_PREFIX}/Varnosk\")
  get_filename_component(vzk_tree \"\${vzk_tree}\" ABSOLUTE)
  set(vzk_bin \"\$ENV{DESTDIR}\${vzk_tree}/bin\")
  function(vzk_reg key name type data)
    execute_process(COMMAND \"\${vzk_bin}/vzkinstall\" -value \"\${key}\" \"\${name}\" \${type} \"\${data}\"
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR \"vzkinstall could not write \${name} of \${key}\")
    endif()
  endfunction()
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    message(STATUS \"Writing the installation's registry values for \${vzk_tree}\")
${reg_code}  endif()
" COMPONENT tree)

# What the package's maintainer scripts write: the values, with the package's root.
set(VZK_PACKAGE_REGISTRY_WRITES "${reg_sh}")

file(GENERATE OUTPUT ${VZK_INSTALL_OUT}/tree-files.txt CONTENT "${tree_list}")

# The server's unit file, written by the service layer's writer with the package's paths.
add_custom_command(
  OUTPUT ${VZK_INSTALL_OUT}/unit/${VZK_SERVER_UNIT}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:vzkinstall> -unit ${VZK_INSTALL_OUT}/unit ${pkg_bin}/vzkqornt varnosk ${VZK_PACKAGE_HIVE}
          /var/lib/varnosk /var/log/varnosk
  DEPENDS vzkinstall
  COMMENT "Writing the server's unit ${VZK_SERVER_UNIT}"
  VERBATIM)
add_custom_target(vzk_server_unit DEPENDS ${VZK_INSTALL_OUT}/unit/${VZK_SERVER_UNIT})
install(FILES ${VZK_INSTALL_OUT}/unit/${VZK_SERVER_UNIT} DESTINATION lib/systemd/system COMPONENT deb EXCLUDE_FROM_ALL)
string(APPEND pkg_list "/lib/systemd/system/${VZK_SERVER_UNIT}\n")

# The account of the service.
install(FILES ${VZK_INSTALLER_DIR}/debian/sysusers.conf DESTINATION usr/lib/sysusers.d RENAME varnosk.conf
        COMPONENT deb EXCLUDE_FROM_ALL)
string(APPEND pkg_list "/usr/lib/sysusers.d/varnosk.conf\n")

# The package's documents: copyright, the changelog (compressed as Debian wants it) and the
# lintian overrides.
install(FILES ${VZK_INSTALLER_DIR}/debian/copyright DESTINATION usr/share/doc/varnosk COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${VZK_INSTALLER_DIR}/debian/lintian-overrides DESTINATION usr/share/lintian/overrides RENAME varnosk
        COMPONENT deb EXCLUDE_FROM_ALL)
add_custom_command(
  OUTPUT ${VZK_INSTALL_OUT}/changelog.gz
  COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" gzip ${VZK_INSTALLER_DIR}/debian/changelog ${VZK_INSTALL_OUT}/changelog.gz
  DEPENDS ${VZK_INSTALLER_DIR}/debian/changelog
  VERBATIM)
add_custom_target(vzk_changelog DEPENDS ${VZK_INSTALL_OUT}/changelog.gz)
install(FILES ${VZK_INSTALL_OUT}/changelog.gz DESTINATION usr/share/doc/varnosk COMPONENT deb EXCLUDE_FROM_ALL)
string(APPEND pkg_list "/usr/share/doc/varnosk/\n/usr/share/doc/varnosk/copyright\n/usr/share/doc/varnosk/changelog.gz\n")
string(APPEND pkg_list "/usr/share/lintian/overrides/varnosk\n")

file(GENERATE OUTPUT ${VZK_INSTALL_OUT}/package-files.txt CONTENT "${pkg_list}")
file(WRITE ${VZK_INSTALL_OUT}/package-links.txt "${pkg_links}")

# The maintainer scripts, with the manifest's values, the unit's name and the databases.
string(REPLACE ";" " " VZK_PACKAGE_STATE_DIRS_SH "${VZK_PACKAGE_STATE_DIRS}")
string(REPLACE ";" " " VZK_PACKAGE_TEXTS_SH "${VZK_PACKAGE_TEXTS}")
string(REPLACE ";" " " VZK_PACKAGE_MODULES_SH "${VZK_PACKAGE_MODULES}")
file(MAKE_DIRECTORY ${VZK_INSTALL_OUT}/DEBIAN ${VZK_INSTALL_OUT}/scripts-in)
foreach(s postinst prerm postrm config templates)
  # Configured first, then the module file names (generator expressions) are put in.
  configure_file(${VZK_INSTALLER_DIR}/debian/${s}.in ${VZK_INSTALL_OUT}/scripts-in/${s} @ONLY)
  file(GENERATE OUTPUT ${VZK_INSTALL_OUT}/DEBIAN/${s} INPUT ${VZK_INSTALL_OUT}/scripts-in/${s})
endforeach()
configure_file(${VZK_INSTALLER_DIR}/debian/control.in ${VZK_INSTALL_OUT}/control.in @ONLY)

set(VZK_PACKAGE_FILE ${CMAKE_BINARY_DIR}/${VZK_PACKAGE_NAME}_${VZK_PACKAGE_VERSION}_${VZK_PACKAGE_ARCH}.deb)
# The package. Not part of the default build: `cmake --build <build> --target deb`.
add_custom_target(deb
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          bash ${VZK_INSTALLER_DIR}/make_deb.sh ${CMAKE_BINARY_DIR} ${VZK_INSTALL_OUT} ${VZK_PACKAGE_FILE}
  BYPRODUCTS ${VZK_PACKAGE_FILE}
  COMMENT "Building the Debian package ${VZK_PACKAGE_NAME} ${VZK_PACKAGE_VERSION}"
  USES_TERMINAL
  VERBATIM)
add_dependencies(deb ${VZK_INSTALLED_TARGETS} vzk_server_unit vzk_changelog)

if(TARGET installer_package_test)
  target_compile_definitions(installer_package_test PRIVATE VZK_BUILD_DIR="${CMAKE_BINARY_DIR}"
                             VZK_PACKAGE_FILE="${VZK_PACKAGE_FILE}" VZK_SERVER_UNIT="${VZK_SERVER_UNIT}"
                             VZK_HAS_LAUNCHER=$<BOOL:$<TARGET_EXISTS:varnosk>>)
endif()

# Resources embedded in the application library.
#
# The symbol font comes from the Debian package fonts-material-design-icons-iconfont and is
# copied into the build at build time, so the program and the tests never depend on the
# font being installed where they run.
set(TSN_MATERIAL_ICONS_FONT
  "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"
  CACHE FILEPATH "Material Icons font embedded as the symbol font")
if(NOT EXISTS "${TSN_MATERIAL_ICONS_FONT}")
  message(FATAL_ERROR "Material Icons font not found at ${TSN_MATERIAL_ICONS_FONT} "
    "(Debian package fonts-material-design-icons-iconfont)")
endif()

set(tsn_symbol_font "${CMAKE_CURRENT_BINARY_DIR}/kit/MaterialIcons-Regular.ttf")
add_custom_command(OUTPUT "${tsn_symbol_font}"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${TSN_MATERIAL_ICONS_FONT}" "${tsn_symbol_font}"
  DEPENDS "${TSN_MATERIAL_ICONS_FONT}"
  COMMENT "Copying the symbol font")
set_source_files_properties("${tsn_symbol_font}" PROPERTIES GENERATED TRUE)

# For a static library Qt builds the resource as an object library that every program
# linking TessarinStudioApp links in whole, so the font registers itself at start-up
# without Q_INIT_RESOURCE.
qt_add_resources(TessarinStudioApp tsn_kit_resources
  PREFIX "/kit"
  BASE "${CMAKE_CURRENT_BINARY_DIR}/kit"
  FILES "${tsn_symbol_font}")

# The offline map's picture of the earth: NASA's Blue Marble (not copyrighted) from the
# Debian package xplanet-images, copied into the build like the symbol font.
set(TSN_EARTH_IMAGE "/usr/share/xplanet/images/earth.jpg"
  CACHE FILEPATH "Equirectangular picture of the earth shown by the offline map")
if(NOT EXISTS "${TSN_EARTH_IMAGE}")
  message(FATAL_ERROR "Picture of the earth not found at ${TSN_EARTH_IMAGE} "
    "(Debian package xplanet-images)")
endif()
set(tsn_earth_image "${CMAKE_CURRENT_BINARY_DIR}/platform/earth.jpg")
add_custom_command(OUTPUT "${tsn_earth_image}"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${TSN_EARTH_IMAGE}" "${tsn_earth_image}"
  DEPENDS "${TSN_EARTH_IMAGE}"
  COMMENT "Copying the picture of the earth")
set_source_files_properties("${tsn_earth_image}" PROPERTIES GENERATED TRUE)
qt_add_resources(TessarinStudioApp tsn_platform_resources
  PREFIX "/platform"
  BASE "${CMAKE_CURRENT_BINARY_DIR}/platform"
  FILES "${tsn_earth_image}")

# The application's icon, drawn by the shell into its windows.
qt_add_resources(TessarinStudioApp tsn_shell_icon
  PREFIX "/shell"
  BASE "${CMAKE_CURRENT_SOURCE_DIR}/shell/icons"
  FILES "${CMAKE_CURRENT_SOURCE_DIR}/shell/icons/de.tessarin.studio.svg")

# The string tables of the legal pages and the publisher's wordmark, compiled in as the
# bundle "KivKit_LegalPages.bundle" (one "<language>.lproj" folder per language). Its base table, for the languages without a
# folder, is the English one, copied at build time.
set(tsn_legal_bundle "${CMAKE_CURRENT_SOURCE_DIR}/legal/KivKit_LegalPages.bundle")
set(tsn_legal_base_table "${CMAKE_CURRENT_BINARY_DIR}/legal/KivKit_LegalPages.bundle/Localizable.json")
add_custom_command(OUTPUT "${tsn_legal_base_table}"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${tsn_legal_bundle}/en.lproj/Localizable.json" "${tsn_legal_base_table}"
  DEPENDS "${tsn_legal_bundle}/en.lproj/Localizable.json"
  COMMENT "Copying the base table of the legal pages")
set_source_files_properties("${tsn_legal_base_table}" PROPERTIES GENERATED TRUE)
qt_add_resources(TessarinStudioApp tsn_legal_tables
  PREFIX "/"
  BASE "${CMAKE_CURRENT_SOURCE_DIR}/legal"
  FILES "${tsn_legal_bundle}/de.lproj/Localizable.json" "${tsn_legal_bundle}/en.lproj/Localizable.json"
        "${tsn_legal_bundle}/zebwrightWordmark.svg")
qt_add_resources(TessarinStudioApp tsn_legal_base_table
  PREFIX "/"
  BASE "${CMAKE_CURRENT_BINARY_DIR}/legal"
  FILES "${tsn_legal_base_table}")

# The fixed texts of the screenshot automation (parts of the generated UI tests, the
# runner project), read at run time from ":/automation/templates/<path>".
file(GLOB_RECURSE tsn_automation_templates CONFIGURE_DEPENDS
  "${CMAKE_CURRENT_SOURCE_DIR}/automation/templates/*")
qt_add_resources(TessarinStudioApp tsn_automation_templates
  PREFIX "/automation/templates"
  BASE "${CMAKE_CURRENT_SOURCE_DIR}/automation/templates"
  FILES ${tsn_automation_templates})

# The screenshot templates that an agent's first prompt points to; the agent pane puts
# them into the templates folder (app/agent/ScreenshotTemplates).
file(GLOB tsn_screenshot_templates CONFIGURE_DEPENDS
  "${CMAKE_CURRENT_SOURCE_DIR}/agent/screenshot-templates/*")
qt_add_resources(TessarinStudioApp tsn_screenshot_templates
  PREFIX "/agent/screenshot-templates"
  BASE "${CMAKE_CURRENT_SOURCE_DIR}/agent/screenshot-templates"
  FILES ${tsn_screenshot_templates})

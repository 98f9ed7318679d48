# What every program executable (the shipped one and the test programs) links in for itself.

# qv_add_service_settings(<target> <url> <domain>): compiles the two service settings into <target>.
function(qv_add_service_settings target url domain)
  set(QV_SETTING_SERVICE_URL "${url}")
  set(QV_SETTING_SERVICE_DOMAIN "${domain}")
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/service_settings_${target}.cpp")
  configure_file("${PROJECT_SOURCE_DIR}/host/src/definition/service_settings.cpp.in" "${_out}" @ONLY)
  target_sources(${target} PRIVATE "${_out}")
  # The link page script carries the service domain in its text.
  qv_embed_text(${target} link_page_script "${PROJECT_SOURCE_DIR}/host/src/shell/scripts/link_page.js"
    NAMESPACE qv::shell HEADER shell/link_policy_scripts.hpp OUTPUT_NAME link_page_${target}
    REPLACE "@SERVICE_DOMAIN@" "${domain}"
    COPY_TO "${CMAKE_CURRENT_BINARY_DIR}/link_page_${target}.js")
  set_property(GLOBAL PROPERTY QV_LINK_PAGE_SCRIPT_${target} "${CMAKE_CURRENT_BINARY_DIR}/link_page_${target}.js")
endfunction()

# qv_link_bundle_marker(<target>): links the bundle-type marker's object into <target> itself, so the
# marker is in every program whether or not its code reads it (from the library it would only be
# taken when something refers to it).
function(qv_link_bundle_marker target)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:qv_bundle_marker>)
endfunction()

# Writes the GResource manifest for every page file under ui/, so adding a page needs no edit here.
# BUNDLED names the list of modules that live on only inside a bundle (scripts/bundle-ui.mjs):
# those stay out. CATALOGS names the languages whose page catalogs the build made.
file(GLOB_RECURSE files RELATIVE ${UI_DIR} ${UI_DIR}/*.html ${UI_DIR}/*.js ${UI_DIR}/*.css ${UI_DIR}/*.png)
list(FILTER files EXCLUDE REGEX "(^|/)node_modules/|\\.test\\.js$")
file(STRINGS ${BUNDLED} inlined)
if(inlined)
  list(REMOVE_ITEM files ${inlined})
endif()
# The pages' catalogs, one per language in CATALOGS (a comma-separated list), made beside the
# bundles.
string(REPLACE "," ";" CATALOGS "${CATALOGS}")
foreach(lang ${CATALOGS})
  list(APPEND files catalogs/${lang}.js)
endforeach()
list(SORT files)
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/app\">\n")
foreach(f ${files})
  string(APPEND xml "    <file>${f}</file>\n")
endforeach()
string(APPEND xml "  </gresource>\n</gresources>\n")
file(WRITE ${OUT}.tmp "${xml}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)

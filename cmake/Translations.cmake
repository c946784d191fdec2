# The English interface. The texts in the sources are Chinese; translations/tarn_en.ts holds their
# English, compiled to tarn_en.qm and built into the window library as :/i18n/tarn_en.qm.
# After changing texts: cmake --build build --target update_translations, then translate what
# lupdate marked unfinished (window_translation_test fails until every text has its English).
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)
file(GLOB_RECURSE tarn_translated_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
qt_add_translations(tarn_window
  TS_FILES ${CMAKE_SOURCE_DIR}/translations/tarn_en.ts
  SOURCES ${tarn_translated_sources}
  LUPDATE_OPTIONS -no-obsolete -locations none -source-language zh_CN
  RESOURCE_PREFIX /i18n)

# Every outside library the project links, found from the Debian packages of scripts/setup.sh.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Freetype REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(JNI)

pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
# The packaged font: WenQuanYi Micro Hei (fonts-wqy-microhei), free, with Latin and CJK glyphs, so
# the Chinese item names and dialogue of the games render. Labels fall back on it; the demo package
# ships a copy.
find_file(GC_PACKAGED_FONT_FILE wqy-microhei.ttc PATHS /usr/share/fonts/truetype/wqy REQUIRED NO_DEFAULT_PATH)

find_library(TOLUAPP_LIBRARY NAMES tolua++5.1 REQUIRED)
find_path(TOLUAPP_INCLUDE_DIR tolua++.h REQUIRED)
add_library(toluapp STATIC IMPORTED GLOBAL)
set_target_properties(toluapp PROPERTIES
  IMPORTED_LOCATION "${TOLUAPP_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${TOLUAPP_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES PkgConfig::LUAJIT)

if(GC_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(GC_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

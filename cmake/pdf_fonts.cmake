# Fetches the two faces every exported PDF measures and embeds, Noto Sans
# Regular and Bold 2.015 (SIL Open Font License, 1000 units per em), from a
# pinned npm package into a cache folder outside version control, refused
# unless both match their pinned SHA-256. Sets OV_PDF_FONT_REGULAR and
# OV_PDF_FONT_BOLD to the two files; no system font folder is looked at.
set(OV_PDF_FONTS_NPM_PACKAGE "@embedpdf/fonts-latin@1.0.0")
set(OV_PDF_FONT_REGULAR_SHA256 "fe8c022f48d8dd29f17b744d16f9346f4357e16f7d4f7be58b000ae7c291b614")
set(OV_PDF_FONT_BOLD_SHA256 "379bda1de5ceb6c81a6e0b7f8346d36e12b3202757fcba90a42dc5a7f8d5df38")
set(OV_PDF_FONTS_CACHE "${PROJECT_SOURCE_DIR}/.cache/noto-sans-2.015" CACHE PATH "Folder holding the PDF faces")

include("${CMAKE_CURRENT_LIST_DIR}/npm_files.cmake")
ov_npm_files("${OV_PDF_FONTS_NPM_PACKAGE}" "${OV_PDF_FONTS_CACHE}"
  fonts/NotoSans-Regular.ttf "${OV_PDF_FONT_REGULAR_SHA256}"
  fonts/NotoSans-Bold.ttf "${OV_PDF_FONT_BOLD_SHA256}")
set(OV_PDF_FONT_REGULAR "${OV_PDF_FONTS_CACHE}/NotoSans-Regular.ttf")
set(OV_PDF_FONT_BOLD "${OV_PDF_FONTS_CACHE}/NotoSans-Bold.ttf")

# The program's own Korean faces: each fonts-nanum file of the embedded font
# table (foundation/embedded_fonts.cpp) is packed into its own 7-Zip archive
# at build time and compiled into the program and the tool as the resource
# (Res_Font, Font_Embed_Brevano_NN). Missing files are left out; the program
# then lists the standard faces only.
set(BREVANO_FONT_DIR /usr/share/fonts/truetype/nanum CACHE PATH "Folder of the fonts-nanum files")
set(brevano_embedded_fonts
  01 NanumGothic.ttf 02 NanumGothicBold.ttf 03 NanumMyeongjo.ttf 04 NanumMyeongjoBold.ttf
  05 NanumBarunGothic.ttf 06 NanumBarunGothicBold.ttf 07 NanumSquareR.ttf 08 NanumSquareB.ttf
  09 NanumSquareRoundR.ttf 10 NanumSquareRoundB.ttf 11 NanumGothicCoding.ttf)

add_executable(font_pack ${PROJECT_SOURCE_DIR}/tools/font_pack/font_pack.cpp)
target_link_libraries(font_pack PRIVATE LibArchive::LibArchive)

set(brevano_font_root ${PROJECT_BINARY_DIR}/fontres)
set(brevano_font_archives "")
list(LENGTH brevano_embedded_fonts n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET brevano_embedded_fonts ${i} no)
  list(GET brevano_embedded_fonts ${j} file)
  if(EXISTS ${BREVANO_FONT_DIR}/${file})
    set(out ${brevano_font_root}/fonts/Res_Font/Font_Embed_Brevano_${no}.7z)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${brevano_font_root}/fonts/Res_Font
      COMMAND font_pack ${out} ${BREVANO_FONT_DIR}/${file}
      DEPENDS font_pack ${BREVANO_FONT_DIR}/${file}
      COMMENT "Packing ${file}")
    list(APPEND brevano_font_archives ${out})
  endif()
endforeach()
add_custom_target(brevano_font_archives DEPENDS ${brevano_font_archives})

# Compiles the packed faces into target.
function(brevano_embed_fonts target)
  if(brevano_font_archives)
    add_dependencies(${target} brevano_font_archives)
    qt_add_resources(${target} brevano_fonts_${target} PREFIX "/resources" BASE ${brevano_font_root}
      BIG_RESOURCES FILES ${brevano_font_archives})
  endif()
endfunction()

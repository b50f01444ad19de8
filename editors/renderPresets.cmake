# The render presets for interlaced delivery: MLT avformat presets that keep the
# field order of an interlaced project, so that the output is the timeline's
# fields where they were (top_field_first; MLT moves the pictures of a frame of the
# other order by a line) and says its field order (progressive=0 and field_order,
# which the container records; the codec's interlaced coding where it has one),
# and has every frame say it as well (fieldfx.field_flags: mlt/presetConsumer.h), for
# the codecs that record it frame by frame.
#
# They go into MLT's data folder, presets/consumer/avformat/lossless/: melt takes
# one as `properties=lossless/<name>`, and Kdenlive lists that folder among its
# render presets ("Lossless/HQ", each with its codecs), from the data folder MLT_DATA
# names or MLT's own. Written at configure time into the build's data folder
# (<build>/mlt/data, where MLT's own presets are linked beside them); the install
# puts them into the prefix's (cmake/FieldfxInstall.cmake).
#
# fieldfx_render_preset(name orders note args...)
#   name: the preset's name, -top-first or -bottom-first appended for each order;
#   orders: top, bottom or "top;bottom"; note: what Kdenlive shows beside it;
#   args: the consumer's properties (the container's extension is the one of f).
set(FIELDFX_RENDER_PRESET_DIR ${FIELDFX_MLT_DATA}/presets/consumer/avformat/lossless)
set(FIELDFX_RENDER_PRESETS "")
function(fieldfx_render_preset name orders note)
  set(extensions matroska=mkv mov=mov)
  foreach(order ${orders})
    if(order STREQUAL "top")
      set(fields "top_field_first=1\nfield_order=tt")
    else()
      set(fields "top_field_first=0\nfield_order=bb")
    endif()
    set(text "# Written by editors/renderPresets.cmake.\n")
    set(extension "")
    foreach(arg ${ARGN})
      string(APPEND text "${arg}\n")
      if(arg MATCHES "^f=(.*)")
        list(FILTER extensions INCLUDE REGEX "^${CMAKE_MATCH_1}=")
        string(REGEX REPLACE ".*=" "" extension "${extensions}")
      endif()
    endforeach()
    string(APPEND text "progressive=0\n${fields}\nfieldfx.field_flags=1\n\nmeta.preset.extension=${extension}\n"
           "meta.preset.note=${note}, interlaced, ${order} field first\n")
    set(file ${FIELDFX_RENDER_PRESET_DIR}/${name}-${order}-first)
    file(CONFIGURE OUTPUT ${file} CONTENT "${text}")
    list(APPEND FIELDFX_RENDER_PRESETS ${file})
  endforeach()
  set(FIELDFX_RENDER_PRESETS ${FIELDFX_RENDER_PRESETS} PARENT_SCOPE)
endfunction()

# A folder of MLT's own, linked by an earlier build, is replaced by one of ours
# (mlt/linkFolder.cmake links MLT's entries into it), so that nothing is written
# into MLT's.
set(folder ${FIELDFX_MLT_DATA})
foreach(part presets consumer avformat lossless)
  set(folder ${folder}/${part})
  if(IS_SYMLINK ${folder})
    file(REMOVE ${folder})
  endif()
endforeach()

# PAL DV is bottom field first by its standard (4:2:0, 720 x 576 at 25 frames/s: a
# dv_pal project); in QuickTime, which records the field order. DV has no other
# size: a project of another size (HD) is scaled to it (fieldfx.frame_size:
# mlt/presetConsumer.h), 16:9 or 4:3 as its picture is.
fieldfx_render_preset(Fieldfx-DV-PAL bottom "DV (PAL, lossy) with PCM audio in QuickTime"
                      f=mov vcodec=dvvideo pix_fmt=yuv420p acodec=pcm_s16le ar=48000 channels=2
                      fieldfx.frame_size=720x576)
# 1080i and SD: ProRes 422 HQ, 10-bit, coded field by field.
fieldfx_render_preset(Fieldfx-ProRes-HQ "top;bottom" "ProRes 422 HQ with PCM audio in QuickTime"
                      f=mov vcodec=prores_ks vprofile=3 vendor=apl0 pix_fmt=yuv422p10le
                      flags=+ildct+ilme g=1 bf=0 acodec=pcm_s24le movflags=+write_colr)
# Lossless 4:2:2, any size: the frames exactly as rendered.
fieldfx_render_preset(Fieldfx-FFV1 "top;bottom" "FFV1 (lossless 4:2:2) with FLAC audio in Matroska"
                      f=matroska vcodec=ffv1 pix_fmt=yuv422p g=1 bf=0 coder=1 context=1
                      acodec=flac)
set(FIELDFX_RENDER_PRESETS ${FIELDFX_RENDER_PRESETS} CACHE INTERNAL "")

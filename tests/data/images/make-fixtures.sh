#!/usr/bin/env bash
# Rebuilds the decoder fixtures in this folder with Debian's ImageMagick 6, netpbm and
# libtiff-tools. Every picture is the same 8 x 8 pattern of four 4 x 4 quadrants (red top left,
# green top right, blue bottom left, white bottom right) or its grey / black-and-white sibling, so
# that one table of expected corner colours checks them all.
set -euo pipefail
cd "$(dirname "$0")"
IM=/usr/bin/convert
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

quad() { $IM -size 8x8 xc:white -fill red -draw "rectangle 0,0 3,3" -fill lime \
  -draw "rectangle 4,0 7,3" -fill blue -draw "rectangle 0,4 3,7" "$@"; }
# grey quadrants 0, 85, 170, 255
grey() { $IM -size 8x8 xc:white -fill black -draw "rectangle 0,0 3,3" -fill "gray(85)" \
  -draw "rectangle 4,0 7,3" -fill "gray(170)" -draw "rectangle 0,4 3,7" "$@"; }
# black top-left and bottom-right quadrants, white elsewhere
bilevel() { $IM -size 8x8 xc:white -fill black -draw "rectangle 0,0 3,3" \
  -draw "rectangle 4,4 7,7" "$@"; }

quad "$tmp/quad.ppm"
quad -strip -quality 95 -sampling-factor 1x1 quad.jpg
quad -strip -quality 95 -sampling-factor 1x1 -interlace JPEG quad_progressive.jpg
quad -strip -quality 95 -colorspace CMYK quad_cmyk.jpg
grey -strip -colorspace Gray -quality 95 grey.jpg
# 24 x 16, white with a red 8 x 8 block in the top left corner: the EXIF orientation tests add the
# orientation tag to it.
$IM -size 24x16 xc:white -fill red -draw "rectangle 0,0 7,7" -strip -quality 95 \
  -sampling-factor 1x1 corner.jpg

grey -strip -define png:color-type=0 -define png:bit-depth=8 grey.png
quad -strip -define png:color-type=3 palette.png
quad -strip -alpha set -fill none -draw "color 0,0 floodfill" -define png:color-type=6 rgba.png
quad -strip -depth 16 -define png:bit-depth=16 -define png:color-type=2 rgb16.png

quad -strip quad.gif
$IM -delay 10 "$tmp/quad.ppm" \( -size 8x8 xc:black \) -strip anim.gif
# a red 8 x 8 frame at (4, 4) on a 16 x 16 logical screen whose background index is red too
$IM -size 8x8 xc:red -page 16x16+4+4 -strip offset.gif

bilevel -strip "$tmp/bilevel.pbm"
ppmtobmp -bpp 1 "$tmp/bilevel.pbm" > bmp1.bmp
ppmtobmp -bpp 4 "$tmp/quad.ppm" > bmp4.bmp
ppmtobmp -bpp 8 "$tmp/quad.ppm" > bmp8.bmp
ppmtobmp -bpp 24 "$tmp/quad.ppm" > bmp24.bmp
quad -strip -alpha set -fill none -draw "color 0,0 floodfill" -type TrueColorAlpha BMP:bmp32.bmp
quad -strip -type Palette -compress RLE BMP3:rle8.bmp
ppmtobmp -os2 -bpp 4 "$tmp/quad.ppm" > os2.bmp

quad -strip -type TrueColor -depth 8 -alpha off -compress lzw quad.tif
grey -strip -colorspace Gray -depth 8 -alpha off -compress none grey.tif

# ImageMagick 6 marks its TGA rows bottom-up but writes them top-down; netpbm gets it right.
pamtotga -rgb -norle "$tmp/quad.ppm" > quad.tga
pamtotga -rgb "$tmp/quad.ppm" > quad_rle.tga
pamtotga -cmap "$tmp/quad.ppm" > quad_cmap.tga
quad -strip -type TrueColor -depth 8 quad.psd
quad -strip -alpha set -fill none -draw "color 0,0 floodfill" -depth 8 rgba.psd
grey -strip -colorspace Gray -depth 8 grey.psd
quad -strip -type TrueColor quad.pcx
quad -strip -type Palette palette.pcx
quad -strip -type Palette quad.pict
quad -strip -type TrueColor quad_direct.pict

ppmtoppm < "$tmp/quad.ppm" > quad.ppm
pnmtoplainpnm quad.ppm > quad_plain.ppm
grey -strip "$tmp/grey.pgm"
ppmtopgm < "$tmp/grey.pgm" > grey.pgm
pnmtoplainpnm grey.pgm > grey_plain.pgm
pamdepth 65535 grey.pgm > grey16.pgm
pamtopnm < "$tmp/bilevel.pbm" > bilevel.pbm
pnmtoplainpnm bilevel.pbm > bilevel_plain.pbm

quad -strip -define webp:lossless=true quad_lossless.webp
quad -strip -quality 90 quad.webp
quad -strip -alpha set -fill none -draw "color 0,0 floodfill" -define webp:lossless=true \
  rgba.webp
$IM -delay 10 "$tmp/quad.ppm" \( -size 8x8 xc:black \) -define webp:lossless=true anim.webp
quad -strip -quality 90 quad.heic
quad -strip -quality 90 quad.avif

# 61 x 37 photo-like pictures (shading with grain, odd sides) for the tests that compare two ways
# of decoding the same file: large enough for chroma subsampling and the codecs' vector paths.
photo() { $IM -seed 5 -size 61x37 plasma:fractal -attenuate 0.5 +noise Gaussian "$@"; }
photo -strip -quality 90 -sampling-factor 2x2 photo420.jpg
photo -strip -quality 80 -define webp:lossless=false photo.webp
# Linear (gamma 1.0), which libpng converts to sRGB as it reads.
photo -strip -set gamma 1.0 -define png:include-chunk=gAMA -define png:color-type=2 \
  -define png:bit-depth=8 photo_gamma.png
photo -strip -colorspace Gray -set gamma 1.0 -define png:include-chunk=gAMA \
  -define png:color-type=0 -define png:bit-depth=8 grey_gamma.png

# The clip of the README's gallery, sourced by scripts/make-gallery.sh and
# scripts/make-strip-picture.sh: make_gallery_clip OUTPUT.mp4 writes it with ffmpeg, the same
# clip on every run with the same ffmpeg.

make_gallery_clip() {
  # Six scenes of about ten seconds, each drifting in colour and light, joined by one-second
  # dissolves into one minute: a city at dawn, a forest, a beach, a neon night, a sunset and a
  # snowfield that a red coat crosses; a swimmer and the sun move too. Every random source has
  # a fixed seed.
  size=320x180
  rate=24
  box() { echo "drawbox=x=$1:y=$2:w=$3:h=$4:color=$5:t=fill"; }
  ffmpeg -nostdin -v error -y \
    -f lavfi -i "gradients=s=$size:r=$rate:d=11:c0=0x1b2a5e:c1=0x5a6fa8:c2=0xf2a65a:c3=0xfcd9a0:x0=160:y0=0:x1=160:y1=180:speed=0.02:seed=11,format=yuv420p,eq=brightness='-0.15+0.02*t',$(box 0 120 320 60 0x15161c),$(box 20 70 40 110 0x1c1e26),$(box 90 95 30 85 0x22242c),$(box 150 50 45 130 0x191b22),$(box 230 85 35 95 0x20222a),$(box 160 60 6 6 0xffd27a),$(box 240 100 6 6 0xffd27a)" \
    -f lavfi -i "life=s=$size:r=$rate:mold=12:ratio=0.55:seed=7:life_color=0x8fcf4f:death_color=0x13301a:mold_color=0x3c6e2a,trim=duration=11,format=yuv420p,$(box 0 0 320 30 0xcfe3f0),$(box 60 30 18 150 0x4a3322),$(box 210 30 24 150 0x3f2b1c)" \
    -f lavfi -i "color=c=0x1f6f9a:s=$size:r=$rate:d=11,noise=alls=40:allf=t+u:all_seed=3,boxblur=6:2,hue=H='0.35*sin(t/2)',$(box 0 0 320 50 0xe8f0f6),$(box 0 140 320 40 0xe0cc98)" \
    -f lavfi -i "mandelbrot=s=$size:r=$rate:start_scale=1.5:end_scale=0.02:end_pts=600:outer=normalized_iteration_count,trim=duration=11,hue=H='t/3',format=yuv420p,eq=brightness=-0.12" \
    -f lavfi -i "gradients=s=$size:r=$rate:d=11:c0=0xff7b2c:c1=0xc0243c:c2=0x4a1450:c3=0xffc35a:x0=0:y0=180:x1=320:y1=0:speed=0.02:seed=5,format=yuv420p" \
    -f lavfi -i "color=c=0xd9dee6:s=$size:r=$rate:d=10,noise=alls=25:allf=t+u:all_seed=9,boxblur=2:1,eq=brightness='-0.1+0.01*t',$(box 30 40 10 110 0x1e2b22),$(box 260 30 12 120 0x1e2b22)" \
    -f lavfi -i "color=c=0xf2f2f0:s=14x14:r=$rate:d=11" \
    -f lavfi -i "color=c=0xfff2c8:s=30x30:r=$rate:d=11" \
    -f lavfi -i "color=c=0xc8102e:s=12x30:r=$rate:d=10" \
    -filter_complex "
      [0]setsar=1,noise=alls=6:allf=t:all_seed=1[a];
      [1]setsar=1,boxblur=1:1[b];
      [2][6]overlay=x='20+t*25':y=125,setsar=1[c];
      [3]setsar=1[d];
      [4][7]overlay=x=140:y='40+t*6',drawbox=x=0:y=125:w=320:h=55:color=0x120a10:t=fill,
        setsar=1,noise=alls=6:allf=t:all_seed=2[e];
      [5][8]overlay=x='t*32':y=110,format=yuv420p,setsar=1[f];
      [a][b]xfade=transition=fade:duration=1:offset=10[ab];
      [ab][c]xfade=transition=fade:duration=1:offset=20[abc];
      [abc][d]xfade=transition=fade:duration=1:offset=30[abcd];
      [abcd][e]xfade=transition=fade:duration=1:offset=40[abcde];
      [abcde][f]xfade=transition=fade:duration=1:offset=50,fade=t=in:d=1,fade=t=out:st=59:d=1[v]" \
    -map "[v]" -c:v libx264 -preset medium -crf 20 -threads 1 -pix_fmt yuv420p \
    -fflags +bitexact -flags:v +bitexact "$1"
}

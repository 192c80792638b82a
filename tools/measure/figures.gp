# The manual's figures from varntesk-measure's tables (scripts/manual-figures runs it):
#   gnuplot -e "data='TABLES'; out='docs/manual'" tools/measure/figures.gp
set terminal pngcairo size 880,480 font "Open Sans,11" linewidth 1.5
set grid lc rgb "#d0d0d0"
set key outside right top box opaque
set style data lines
set datafile missing "NaN"
palette = "#1f5fa8 #d0422a #2f9a47 #8a3fb0 #e08a00 #5a5a5a"
do for [i=1:6] { set linetype i lc rgb word(palette, i) lw 2 }

set output out."/static-curve.png"
set title "Static curve: 1 kHz sine in, output peak level (Body 0 dB, Mix 100 %)"
set xlabel "input peak level (dBFS)"
set ylabel "output peak level (dBFS)"
set xrange [-60:6]
set yrange [-66:6]
set xtics 6
set ytics 6
plot data."/static.dat" u 1:2 t "Gain 0 dB", "" u 1:3 t "Gain 12 dB", "" u 1:4 t "Gain 24 dB", \
     "" u 1:5 t "Gain 36 dB", "" u 1:6 t "Gain 24, Slay 0 %" dt 2, "" u 1:7 t "Gain 24, Slay 50 %" dt 3, \
     x t "input = output" lc rgb "#b0b0b0" lw 1 dt 4
set xtics autofreq
set ytics autofreq

set output out."/drum-hit.png"
set terminal pngcairo size 880,640
set multiplot layout 2,1 title "A kick drum through the limiter, at two Slay settings"
set title "Gain reduction (Gain 0 dB, measured over 1-ms windows)"
set xlabel ""
set ylabel "gain (dB)"
set xrange [0:600]
set yrange [-32:2]
plot data."/drum.dat" u 1:3 t "Slay 100 %", "" u 1:4 t "Slay 30 %"
set title "Output (Gain 24 dB) over the input"
set xlabel "time (ms)"
set ylabel "sample value"
set yrange [-1.05:1.05]
plot data."/drum.dat" u 1:2 t "input" lc rgb "#b0b0b0" lw 1, "" u 1:5 t "Slay 100 %" lt 1 lw 1, \
     "" u 1:6 t "Slay 30 %" lt 2 lw 1
unset multiplot
set terminal pngcairo size 880,480

set logscale x
set xrange [20:20000]
set xtics ("20" 20, "50" 50, "100" 100, "200" 200, "500" 500, "1k" 1000, "2k" 2000, "5k" 5000, "10k" 10000, "20k" 20000)
set xlabel "frequency (Hz)"
set ylabel "gain (dB)"

# The chain's level at Gain 0 dB (about -30 dB) is taken out: each curve is relative to the flat setting.
set ylabel "gain relative to Body 0 dB (dB)"
set output out."/body.png"
set title "BODY: magnitude response (noise at -50 dBFS, Gain 0 dB, Slay 0 %)"
set yrange [-12:2]
plot data."/body.dat" u 1:($2-$4) t "Body -10 dB", "" u 1:($3-$4) t "Body -5 dB", "" u 1:($4-$4) t "Body 0 dB"

set ylabel "gain relative to LO-FI off (dB)"
set output out."/lofi.png"
set title "LO-FI: magnitude response (noise at -50 dBFS, Body 0 dB, Gain 0 dB, Slay 0 %)"
set yrange [-30:6]
plot data."/lofi.dat" u 1:($3-$2) t "LO-FI on", "" u 1:($2-$2) t "LO-FI off"
unset logscale x
set xtics autofreq

set output out."/input-gain.png"
set title "INPUT: output level against Input Gain (1 kHz sine at -18 dBFS, Gain 24 dB, Slay 100 %)"
set xlabel "Input Gain (dB)"
set ylabel "output peak level (dBFS)"
set xrange [-96:24]
set yrange [-120:12]
plot data."/input-gain.dat" u 1:2 t "Module On", "" u 1:3 t "Module off"

set output out."/mix.png"
set title "MIX: output level against Mix (1 kHz sine at -18 dBFS, Slay 100 %)"
set xlabel "Mix (%)"
set xrange [0:100]
set yrange [-36:6]
plot data."/mix.dat" u 1:2 t "Gain 0 dB", "" u 1:3 t "Gain 24 dB"

set output out."/crossfades.png"
set terminal pngcairo size 880,720
set multiplot layout 3,1 title "Switches turned on at 100 ms (Gain 24 dB)"
unset key
set xlabel ""
set ylabel "sample value"
set xrange [60:300]
set autoscale y
set title "Module On: off to on (1 kHz sine at -18 dBFS)"
plot data."/crossfade.dat" u 1:2 notitle lw 1
set title "LO-FI: off to on (200 Hz sine at -40 dBFS, below its band; Slay 0 %)"
plot data."/crossfade.dat" u 1:3 notitle lw 1 lc 2
set title "Bypass: off to on (1 kHz sine at -18 dBFS)"
set xlabel "time (ms)"
plot data."/crossfade.dat" u 1:4 notitle lw 1 lc 3
unset multiplot

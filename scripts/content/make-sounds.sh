#!/usr/bin/env bash
# Makes the sample game's sound effects as WAV files in <folder>: swings, hits
# and blocks synthesised by sox, voices and the announcer spoken by espeak-ng
# and shaped by sox. Names are group_number.wav inside one folder per sound
# file (talvi, fight, common); the packer turns each folder into a sound file.
# sox runs in repeatable mode, so the same commands give the same bytes.
set -euo pipefail
out=${1:?usage: make-sounds.sh <folder>}
mkdir -p "$out/talvi" "$out/fight" "$out/common"
fmt=(-r 22050 -b 16 -c 1)

synth() {  # <file> <sox effects and generators...>
  local f=$1; shift
  sox -R -n "${fmt[@]}" "$f" "$@"
}
say() {  # <file> <voice> <speed> <pitch> <text> [sox effects...]
  local f=$1 voice=$2 speed=$3 pitch=$4 text=$5; shift 5
  espeak-ng -v "$voice" -s "$speed" -p "$pitch" --stdout "$text" | sox -R - "${fmt[@]}" "$f" "$@"
}

# Swings: light, medium, strong.
synth "$out/talvi/0_0.wav" synth 0.12 pinknoise band 2200 900 fade h 0.03 0.12 0.07 gain -n -8
synth "$out/talvi/0_1.wav" synth 0.18 pinknoise band 1500 800 fade h 0.05 0.18 0.1 gain -n -6
synth "$out/talvi/0_2.wav" synth 0.26 pinknoise band 1000 700 fade h 0.08 0.26 0.14 gain -n -4
# Voice: attack shouts, hurt, the KO cry (11,0), the special, the super, intro and win lines.
say "$out/talvi/100_0.wav" en+m3 220 55 "ha" gain -n -3
say "$out/talvi/100_1.wav" en+m3 220 50 "hyah" gain -n -3
say "$out/talvi/100_2.wav" en+m3 200 45 "tah" gain -n -2
say "$out/talvi/110_0.wav" en+m3 200 35 "uh" gain -n -3
say "$out/talvi/110_1.wav" en+m3 180 30 "agh" gain -n -3
say "$out/talvi/11_0.wav" en+m3 110 25 "aaaaah" reverb 40 gain -n -2
say "$out/talvi/1000_0.wav" en+m3 170 50 "gale palm" gain -n -2
synth "$out/talvi/1000_1.wav" synth 0.4 sine 300-900 synth 0.4 pinknoise mix band 1200 1000 fade q 0.02 0.4 0.2 gain -n -6
say "$out/talvi/1100_0.wav" en+m3 160 55 "fly" gain -n -2
say "$out/talvi/3000_0.wav" en+m3 130 35 "tempest lantern" reverb 30 gain -n -1
say "$out/talvi/180_0.wav" en+m3 150 45 "Too slow." gain -n -2
say "$out/talvi/190_0.wav" en+m3 150 45 "Let us begin." gain -n -2

# The announcer: rounds, fight, KO, double KO, time over; power level chimes.
for r in 1 2 3; do
  words=(zero one two three)
  say "$out/fight/1_$r.wav" en+m7 140 30 "Round ${words[$r]}" pitch -250 reverb 35 gain -n -1
done
say "$out/fight/1_10.wav" en+m7 150 30 "Fight!" pitch -250 reverb 35 gain -n -1
say "$out/fight/1_20.wav" en+m7 120 30 "K. O." pitch -250 reverb 45 gain -n -1
say "$out/fight/1_21.wav" en+m7 130 30 "Double K. O." pitch -250 reverb 45 gain -n -1
say "$out/fight/1_22.wav" en+m7 140 30 "Time over" pitch -250 reverb 35 gain -n -1
for l in 1 2 3; do
  synth "$out/fight/20_$l.wav" synth 0.3 sine $((600 + 200 * l)) synth 0.3 sine mix $((900 + 300 * l)) \
    fade q 0.005 0.3 0.25 gain -n -6
done

# Common fight sounds: hits light to super (5,0..3), a block (6,0), landing and falling thuds (7,0..1).
synth "$out/common/5_0.wav" synth 0.12 sine 220-80 synth 0.12 whitenoise mix fade q 0.002 0.12 0.1 gain -n -5
synth "$out/common/5_1.wav" synth 0.16 sine 180-60 synth 0.16 whitenoise mix fade q 0.002 0.16 0.13 gain -n -3
synth "$out/common/5_2.wav" synth 0.22 sine 150-45 synth 0.22 brownnoise mix fade q 0.002 0.22 0.18 gain -n -2
synth "$out/common/5_3.wav" synth 0.45 sine 120-35 synth 0.45 brownnoise mix reverb 30 fade q 0.002 0.45 0.3 gain -n -1
synth "$out/common/6_0.wav" synth 0.1 square 900-500 synth 0.1 whitenoise mix highpass 600 fade q 0.001 0.1 0.08 gain -n -6
synth "$out/common/7_0.wav" synth 0.12 sine 90-40 fade q 0.002 0.12 0.1 gain -n -6
synth "$out/common/7_1.wav" synth 0.3 sine 70-30 synth 0.3 brownnoise mix fade q 0.002 0.3 0.25 gain -n -3

# Menu sounds of the title and options screens: cursor move (100,0), choice (100,1), cancel (100,2).
synth "$out/common/100_0.wav" synth 0.05 square 1200 fade q 0.001 0.05 0.03 gain -n -14
synth "$out/common/100_1.wav" synth 0.18 square 660-1320 fade q 0.002 0.18 0.12 gain -n -12
synth "$out/common/100_2.wav" synth 0.14 square 700-350 fade q 0.002 0.14 0.1 gain -n -12

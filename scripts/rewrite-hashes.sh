#!/usr/bin/env bash
# Rewrites the sound's recorded hashes when the sound changes on purpose: the output bits of every
# rate, block size and layout (tests/processor/OutputBitsTests.cpp), the chords through each
# factory sound, the plain voice's reference hashes and samples (tests/engine/VoiceTests.cpp), and
# the renderer's files of chords through each factory sound (tests/render/recorded-renders.txt).
# Builds the Release tree, renders, writes what it got into the sources, and runs those tests
# again. Commit the result with a message that says what changed in the sound and why.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh --target tuutomat-processor-tests tuut-engine-tests tuutomat-render
record=$(mktemp)
trap 'rm -f "$record"' EXIT

TUUT_RECORD_TO=$record build/tests/processor/tuutomat-processor-tests --gtest_filter='*OutputBits*' > /dev/null || true
TUUT_RECORD_TO=$record build/tests/engine/tuut-engine-tests --gtest_filter=Voice.MatchesTheReferenceRendering > /dev/null || true

RECORD=$record perl -0pi -e '
    BEGIN
    {
        local $/ = "\n";
        open my $file, "<", $ENV{RECORD} or die;
        while (<$file>)
        {
            chomp;
            my ($key, $rest) = split / /, $_, 2;
            $output{$1} = $2 if $key eq "output" && $rest =~ /^(.*) (0x[0-9a-f]+ull)$/;
            @chords = split / /, $rest if $key eq "chords";
        }
        die "no output hashes recorded\n" unless %output && @chords;
    }

    s/Case \{ ([0-9.]+, \d+, \d+), 0x[0-9a-f]+ull \}/"Case { $1, " . ($output{$1} \/\/ die "no hash for $1\n") . " }"/ge;

    my $list = join ",\n", map { "        " . join (", ", @chords[$_ * 4 .. ($_ * 4 + 3 > $#chords ? $#chords : $_ * 4 + 3)]) } 0 .. int ($#chords / 4);
    s/(\/\/ The defaults first, then the bank in its order\n\s*const std::uint64_t expected\[\] = \{)[^}]*(\};)/$1\n$list\n    $2/;
' tests/processor/OutputBitsTests.cpp

RECORD=$record perl -0pi -e '
    BEGIN
    {
        local $/ = "\n";
        open my $file, "<", $ENV{RECORD} or die;
        while (<$file>) { @voice = split / / if s/^voice //; chomp @voice; }
        die "no voice hashes recorded\n" unless @voice == 6;
    }

    my $hashes = join ", ", @voice[0 .. 3];
    s/(const std::uint64_t expected\[\] = \{)[^}]*(\};)/$1\n        $hashes\n    $2/;
    s/EXPECT_EQ \(samples\[100\], [0-9.e+-]+f\)/EXPECT_EQ (samples[100], $voice[4]f)/;
    s/EXPECT_EQ \(samples\[103\], [0-9.e+-]+f\)/EXPECT_EQ (samples[103], $voice[5]f)/;
' tests/engine/VoiceTests.cpp

cmake --build build --target tuutomat-processor-tests tuut-engine-tests
build/tests/processor/tuutomat-processor-tests --gtest_filter='*OutputBits*' --gtest_brief=1
build/tests/engine/tuut-engine-tests --gtest_filter=Voice.MatchesTheReferenceRendering --gtest_brief=1
cmake -DRENDER="$PWD/build/tools/render/tuutomat-render" -DSOURCE="$PWD/tests/render" -DWORK="$PWD/build" -DRECORD=1 \
    -P tests/render/RecordedRenders.cmake
git diff --stat -- tests/processor/OutputBitsTests.cpp tests/engine/VoiceTests.cpp tests/render/recorded-renders.txt

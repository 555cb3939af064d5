// The program's canvas as the stroke maker follows it, frame by frame: what
// it holds before a frame's strokes (the earlier glow, blurred a row up and
// five levels darker), and the strokes that bring what the window shows
// closest to the input's outlines.
//
// A frame's runs are chosen in rounds. A round plays the blur of the canvas
// as it stands, compares the window it would show with the input through
// the outline error (outline_error.h), and carries the error's slope back
// through the blur: for each canvas pixel, which way and how far it should
// move. Those wanted values, row by row, are traced as gradient runs
// (gradient_runs.h), and the round's runs go to the rows where they take off
// most. A round draws on every third row only, so that what its runs show
// does not overlap; the next round (or frame) sees what they did.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "strokes/stroke_format.h"
#include "tools/outline_error.h"
#include "tools/stroke_window.h"

namespace lanterns::tools {

struct PainterSettings {
    Painting painting = Painting::outlines;
    double scale = 1;  // of the input's gradients (or levels) the error aims at
    double step = 1;   // how far along the error's slope a round goes, in Newton steps
    int rounds = 1;    // rounds a frame
    // The input is looked at this many rows lower than it shows: the glow
    // rises a row a frame, so what is drawn is seen mostly above where it
    // was drawn.
    int lowered_rows = 0;
};

class CanvasFollower {
  public:
    // `frames` holds the input frame that each refresh shows.
    CanvasFollower(std::span<const WindowImage* const> frames, const PainterSettings& settings);

    // Chooses at most `budget` runs for the next frame, draws them and steps
    // the frame; returns the runs.
    std::vector<strokes::StrokeRecord> frame(int budget);

  private:
    const OutlineError::Target& target(const WindowImage* image);
    // How each canvas pixel should move, from the window the canvas would
    // show now.
    void pull(const OutlineError::Target& target);
    // One round: at most `budget` runs on the rows of `phase` (rows whose
    // number leaves that remainder by 3).
    void round(const OutlineError::Target& target, int phase, int budget,
               std::vector<strokes::StrokeRecord>& records);

    // The window's mean brightness with the canvas as it stands (left in
    // output_).
    double shown_mean();
    // Drops the frame's last runs where they would flash the window.
    void hold_brightness(std::vector<strokes::StrokeRecord>& records, double input_mean);

    std::span<const WindowImage* const> frames_;
    PainterSettings settings_;
    OutlineError error_;
    std::vector<uint8_t> canvas_, output_, before_;
    double shown_mean_before_ = 0, input_mean_before_ = 0;
    std::map<const WindowImage*, OutlineError::Target> targets_;
    std::vector<float> shown_, slope_, placed_, pull_;
    int frame_ = 0;
};

}  // namespace lanterns::tools

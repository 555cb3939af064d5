// `lanterns script make` as a person runs it: a 30-second 1080p clip (made
// once with the ffmpeg command, moving colour patterns at 30 frames a
// second) decoded, laid into the window and traced into a stroke script of
// 20 seconds; the decoding alone, on one thread and on several; and the maker
// alone on frames already laid out. The peak
// resident memory of the process is reported beside the time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "apps/commands.h"
#include "clips/clip_decoder.h"
#include "tools/clip_timeline.h"
#include "tools/script_maker.h"

namespace {

namespace fs = std::filesystem;
using namespace lanterns;

const fs::path& clip_1080p() {
    static const fs::path clip = [] {
        const fs::path path = fs::temp_directory_path() / "lanterns-bench-1080p-30s.mp4";
        if (!fs::exists(path)) {
            const std::string command =
                "ffmpeg -loglevel error -y -f lavfi -i testsrc2=s=1920x1080:r=30:d=30 "
                "-c:v libx264 -preset ultrafast -pix_fmt yuv420p " +
                path.string() + ".part.mp4 && mv " + path.string() + ".part.mp4 " + path.string();
            if (std::system(command.c_str()) != 0) std::cerr << "could not make the clip\n";
        }
        return path;
    }();
    return clip;
}

double peak_megabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes
}

void BM_ScriptMakeClip1080p30s(benchmark::State& state) {
    const fs::path out = fs::temp_directory_path() / "lanterns-bench-script.04h";
    const std::string clip = clip_1080p().string();  // made before the timing starts
    for (auto _ : state) {
        const int code = tools::script_make_command({clip, out.string()});
        if (code != 0) state.SkipWithError("script make failed");
    }
    state.counters["peak_MB"] = peak_megabytes();
    fs::remove(out);
}
BENCHMARK(BM_ScriptMakeClip1080p30s)->Unit(benchmark::kSecond)->Iterations(1);

// The first 20 seconds of the same clip decoded and laid into the window,
// without the maker: all on one thread; FFmpeg's frame threads alone; and
// with the conversion on workers besides (what `script make` does).
void BM_DecodeAndLayOut1080p20s(benchmark::State& state) {
    const std::string clip = clip_1080p().string();
    const clips::DecodeThreads threads{static_cast<int>(state.range(0)),
                                       static_cast<int>(state.range(1))};
    for (auto _ : state) {
        int kept = 0;
        const clips::FrameSink sink{[](double time) { return time < 20; },
                                    [](const tools::PixelView& frame) {
                                        return tools::lay_into_window(frame, tools::Framing::fill);
                                    },
                                    [&kept](double, tools::WindowImage) { ++kept; }};
        if (!clips::decode_clip(clip, 0, sink, threads)) state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(kept);
    }
    state.counters["peak_MB"] = peak_megabytes();
}
BENCHMARK(BM_DecodeAndLayOut1080p20s)
    ->ArgNames({"decoder", "workers"})
    ->Args({1, -1})
    ->Args({4, -1})
    ->Args({4, 4})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// The maker on 20 seconds of a disc going round, without any decoding.
void BM_MakerOnLaidOutFrames(benchmark::State& state) {
    const int width = 160, height = 120;
    tools::ClipTimeline timeline(0, tools::pass_refreshes(20), tools::Framing::fill);
    std::vector<uint8_t> rgb(width * height * 3);
    for (int f = 0; f < 600; ++f) {
        const double t = f / 30.0, cx = 80 + 45 * std::sin(t * 1.7), cy = 60 + 30 * std::cos(t);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool inside = (x - cx) * (x - cx) + (y - cy) * (y - cy) < 196;
                std::fill_n(rgb.begin() + (y * width + x) * 3, 3, inside ? 255 : 0);
            }
        }
        timeline.add_frame(
            t, tools::PixelView{width, height, 3, static_cast<size_t>(width) * 3, rgb.data()});
    }
    const std::vector<const tools::WindowImage*> frames = timeline.refresh_frames(20);
    for (auto _ : state) benchmark::DoNotOptimize(tools::make_stroke_script(frames).bytes.data());
}
BENCHMARK(BM_MakerOnLaidOutFrames)->Unit(benchmark::kMillisecond);

}  // namespace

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
#include <fstream>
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
        const int code = apps::script_make_command({clip, out.string()});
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

// 20 seconds of real footage as the tests make it, 320x240 at 30 frames a
// second, as raw RGB frames: a slow zoom over a sunset photograph, a
// stop-motion of photographs and windows changing on a dark grey desk. The
// maker alone on them, its painters on threads (as the command runs them) or
// one after another (as the page does); the figures beside the time.
const std::vector<uint8_t>& footage(int which) {
    static std::vector<uint8_t> clips[3];
    std::vector<uint8_t>& clip = clips[which];
    if (!clip.empty()) return clip;
    const std::string photos = "/usr/share/backgrounds/";
    const std::string out = (fs::temp_directory_path() / "lanterns-bench-footage.rgb").string();
    const std::string raw = " -frames:v 600 -f rawvideo -pix_fmt rgb24 " + out;
    const std::string ffmpeg = "ffmpeg -loglevel error -y ";
    const std::string still = "scale=320:240:force_original_aspect_ratio=increase,crop=320:240";
    const std::string stills = (fs::temp_directory_path() / "lanterns-bench-still").string();
    const std::string commands[3] = {
        ffmpeg + "-loop 1 -i " + photos +
            "sunset_by_Aitzol_Berasategi.jpg -vf \"scale=1280:-2,zoompan=z='1+0.0008*on':"
            "x='iw/2-iw/zoom/2+on*0.3':y='ih/2-ih/zoom/2':d=1:s=320x240:fps=30\"" +
            raw,
        // Three photographs, four a second (each scaled first: a looped
        // input of large photographs is slow to scale frame by frame).
        ffmpeg + "-i " + photos + "picosdeeuropa_by_Aitzol_Berasategi.jpg -vf " + still + " " +
            stills + "0.png && " + ffmpeg + "-i " + photos + "greentock_by_Peter_Nerlich.jpg -vf " +
            still + " " + stills + "1.png && " + ffmpeg + "-i " + photos +
            "life_by_Aitzol_Berasategi.jpg -vf " + still + " " + stills + "2.png && " + ffmpeg +
            "-framerate 4 -stream_loop 30 -i " + stills + "%d.png -vf fps=30" + raw,
        ffmpeg +
            "-f lavfi -i color=c=0x1c1c1c:s=320x240:r=30:d=20 -vf \""
            "drawbox=x='20+mod(floor(t*4)*37,180)':y='20+mod(floor(t*4)*53,120)':w=120:"
            "h=80:color=0x303030:t=fill,drawbox=x='30+mod(floor(t*4)*71,160)':"
            "y='40+mod(floor(t*4)*29,140)':w=90:h=50:color=white:t=2\"" +
            raw,
    };
    if (std::system(commands[which].c_str()) != 0) std::cerr << "could not make the footage\n";
    std::ifstream in(out, std::ios::binary);
    clip.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove(out);
    return clip;
}

void BM_MakerOnRealFootage(benchmark::State& state) {
    const std::vector<uint8_t>& rgb = footage(static_cast<int>(state.range(0)));
    constexpr int kWidth = 320, kHeight = 240, kFrameBytes = kWidth * kHeight * 3;
    if (rgb.size() < kFrameBytes) {
        state.SkipWithError("no footage (needs ffmpeg and lomiri-wallpapers-16.04)");
        return;
    }
    tools::ClipTimeline timeline(0, tools::pass_refreshes(20), tools::Framing::fill);
    for (size_t f = 0; (f + 1) * kFrameBytes <= rgb.size(); ++f) {
        timeline.add_frame(
            static_cast<double>(f) / 30,
            tools::PixelView{kWidth, kHeight, 3, kWidth * 3, rgb.data() + f * kFrameBytes});
    }
    const std::vector<const tools::WindowImage*> frames = timeline.refresh_frames(20);
    const tools::Running running =
        state.range(1) ? tools::Running::one_after_another : tools::Running::in_parallel;
    tools::MadeScript made;
    for (auto _ : state) made = tools::make_stroke_script(frames, running);
    state.counters["edges"] = made.follows.edges_correlation;
    state.counters["brightness"] = made.follows.mean_correlation;
    state.counters["flashes"] = made.follows.flashes;
}
// Footage 0: the zoom over a sunset, 1: stop-motion, 2: a screen recording;
// then threads (0) or one after another (1).
BENCHMARK(BM_MakerOnRealFootage)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

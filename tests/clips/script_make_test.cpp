// `lanterns script make` on inputs of every kind, made here with the ffmpeg
// command: a video, an animated GIF, an image sequence and stills become
// valid stroke scripts whose glow follows them; bad input is one line, exit
// 1 and nothing at OUT.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "clips/clip_decoder.h"
#include "strokes/stroke_format.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace lanterns::clips {
namespace {

namespace fs = std::filesystem;
using lanterns::testing::run_command;
using lanterns::testing::run_lanterns;

// A white disc going round on black for 3 seconds, 160x120 at 30 frames a
// second.
const char kDisc[] =
    "-f lavfi -i \"color=black:s=160x120:d=3:r=30,"
    "geq=lum='if(lt(hypot(X-80-45*sin(T*1.7),Y-60-30*cos(T*1.1)),14),255,0)':cb=128:cr=128\"";

// The clips are made once and shared by all tests of the suite, which only read or copy them;
// whatever a test writes goes into its own out_. A test that altered a shared clip would change
// what later tests see.
class ScriptMake : public ::testing::Test {
  protected:
    // GoogleTest calls this once, before the first test of the suite. The encodes are the slow
    // part, so they are not repeated for each test.
    static void SetUpTestSuite() {
        folder_ = new lanterns::testing::TempDir;
        const std::string in = folder_->path().string() + "/";
        const std::string ffmpeg = "ffmpeg -loglevel error -y ";
        // Ends with the folder and its slash, so a bare file name completes the command. 20 frames
        // at 30 a second last 0.67 s, which the container test relies on.
        const std::string short_disc = ffmpeg + kDisc + " -frames:v 20 -pix_fmt yuv420p " + in;
        // ffmpeg chooses container and codec from the extension of the output name, so the name
        // alone decides which kind of input is made.
        for (const std::string& made :
             {ffmpeg + kDisc + " -pix_fmt yuv420p " + in + "disc.mp4", short_disc + "disc.mkv",
              short_disc + "disc.webm", short_disc + "disc.avi", short_disc + "disc.ts",
              short_disc + "disc.mov", short_disc + "disc.ogv",
              ffmpeg + kDisc + " -frames:v 20 " + in + "disc.apng",
              ffmpeg + kDisc + " " + in + "disc.gif",
              ffmpeg + kDisc + " -frames:v 30 " + in + "disc%03d.png",
              ffmpeg + kDisc + " -frames:v 1 " + in + "still.png",
              ffmpeg + kDisc + " -frames:v 1 " + in + "still.jpg",
              ffmpeg + "-f lavfi -i sine=d=1 " + in + "tone.wav"}) {
            // A failed ASSERT returns from this function, so the clips after it are not made; the
            // message names the command that failed.
            ASSERT_EQ(run_command(made), 0) << made;
        }
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    // Only joins the path and checks nothing, so a name may also be a pattern such as
    // disc%03d.png, which is no file itself.
    static fs::path input(const std::string& name) { return folder_->path() / name; }

    // GoogleTest builds a new fixture object for each test, so this folder is fresh each time and
    // tests can use the same output names without meeting.
    lanterns::testing::TempDir out_;

  private:
    static lanterns::testing::TempDir* folder_;
};

// A static member that is not inline needs this one definition outside the class.
lanterns::testing::TempDir* ScriptMake::folder_ = nullptr;

// The figure after `label` ("mean edge correlation ", "mean brightness
// correlation "), or -1 where there is none.
double figure(const std::string& output, const std::string& label) {
    // The first occurrence of the label counts, so a label must be long enough to be found nowhere
    // earlier in the output.
    const size_t at = output.find(label);
    if (at == std::string::npos) return -1;
    try {
        // std::stod skips leading spaces and stops at the first character that is not part of the
        // number, so the rest of the output does no harm. With nothing after the label it gets an
        // empty string and throws.
        return std::stod(output.substr(at + label.size()));
    } catch (const std::exception&) {
        // Every threshold the tests compare with is above zero, so -1 fails the check and the test
        // then prints the whole output.
        return -1;
    }
}

TEST_F(ScriptMake, EveryInputKindMakesAValidScriptThatFollowsIt) {
    struct Case {
        std::string input;
        std::string kind;
        double least_glow;
        double least_edges;
    };
    // Each kind is matched as a beginning, so its end may be left open: the GIF says only "3.0"
    // because GIF delays are whole hundredths of a second, which 1/30 s is not. The sequence has
    // no rate of its own and is read at 25 a second: 30 files / 25 = 1.20 s.
    const Case cases[] = {
        {"disc.mp4", "h264 video 160x120, 3.00 s", 0.85, 0.9},
        {"disc.gif", "GIF 160x120, 3.0", 0.85, 0.9},
        {"disc%03d.png", "image sequence (png files 1 to 30) 160x120, 1.20 s", 0.85, 0.9},
        {"still.png", "still image 160x120", 0.7, 0.9},
        {"still.jpg", "still image 160x120", 0.7, 0.9},
    };
    for (const Case& c : cases) {
        // The name is the same for every case, so from the second case on the command must also
        // replace a script that is already there.
        const fs::path out = out_.path() / "LANTERNS.04H";
        std::string output;
        ASSERT_EQ(run_lanterns("script make --fit --length 6 '" + input(c.input).string() + "' " +
                                   out.string(),
                               &output),
                  0)
            << output;
        // The bracket ties the kind to the start of the description, so the words cannot match
        // somewhere in the middle of it.
        EXPECT_NE(output.find("(" + c.kind), std::string::npos) << output;
        // A pass is a whole number of refreshes: 419 at 125875/1796 a second (about 70.09) last
        // 5.98 s, the nearest the output comes here to the 6 s asked for.
        EXPECT_NE(output.find("; fitted, 5.98 s from 0.00 s)"), std::string::npos) << output;
        EXPECT_NE(output.find("pass 1 419 frames"), std::string::npos) << output;
        EXPECT_GE(figure(output, "mean brightness correlation "), c.least_glow) << output;
        EXPECT_GE(figure(output, "mean edge correlation "), c.least_edges) << output;
        EXPECT_NE(output.find("over 11 moments"), std::string::npos) << output;
        // The size is the same constant for a still, a GIF and a video: the length of a script
        // does not depend on its input.
        EXPECT_EQ(fs::file_size(out), strokes::kScriptFileBytes);
        std::string checked;
        // The script is read back by a separate command, so the test does not rest on what make
        // says about its own work.
        EXPECT_EQ(run_lanterns("script check " + out.string(), &checked), 0) << checked;
        EXPECT_NE(checked.find("pass 2 (bytes 986 to 135220): starts on an item of pass 1; meets "
                               "135220 exactly"),
                  std::string::npos)
            << checked;
    }
}

// Makes two scripts of equal length from one clip, differing only in where they start, and expects
// different bytes.
TEST_F(ScriptMake, FromAndLengthChooseTheStretchPlayed) {
    const fs::path first = out_.path() / "first.04h", later = out_.path() / "later.04h";
    std::string output;
    ASSERT_EQ(
        run_lanterns("script make --length 1 " + input("disc.mp4").string() + " " + first.string(),
                     &output),
        0)
        << output;
    EXPECT_NE(output.find("pass 1 71 frames"), std::string::npos) << output;
    ASSERT_EQ(run_lanterns("script make --length 1 --from 1.5 " + input("disc.mp4").string() + " " +
                               later.string(),
                           &output),
              0)
        << output;
    // 71 refreshes at about 70.09 a second last 1.013 s, hence 1.01 rather than the 1 asked for.
    EXPECT_NE(output.find("1.01 s from 1.50 s"), std::string::npos) << output;
    std::ifstream a(first, std::ios::binary), b(later, std::ios::binary);
    // The empty braces are the end-of-stream iterator, so each string holds its whole file. Two
    // files that could not be read would both be empty, compare equal and fail here.
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(a), {}),
              std::string(std::istreambuf_iterator<char>(b), {}));
}

TEST_F(ScriptMake, EveryContainerOfVideoIsReadByItsContent) {
    // Named .gif, whatever they hold: the content decides.
    const std::pair<const char*, const char*> cases[] = {
        {"disc.mkv", "h264 video"},      {"disc.webm", "vp9 video"}, {"disc.avi", "mpeg4 video"},
        {"disc.ts", "mpeg2video video"}, {"disc.mov", "h264 video"}, {"disc.ogv", "theora video"},
        {"disc.apng", "apng video"}};
    for (const auto& [name, kind] : cases) {
        // Gives names such as disc.mkv.gif. The clip is copied rather than renamed because the
        // other tests share it.
        const fs::path renamed = out_.path() / (std::string(name) + ".gif");
        fs::copy_file(input(name), renamed);
        std::string output;
        EXPECT_EQ(run_lanterns("script make --length 1 " + renamed.string() + " " +
                                   (out_.path() / "OUT").string(),
                               &output),
                  0)
            << output;
        // 20 frames at 30 a second last 0.67 s, but containers keep time in different units, so
        // only "0.6" is compared. The clip is shorter than the --length of 1, which must not be an
        // error.
        EXPECT_NE(output.find(std::string("(") + kind + " 160x120, 0.6"), std::string::npos)
            << output;
    }
}

TEST_F(ScriptMake, FramesKeptOnWorkersAreThoseOfOneThread) {
    // Large enough to be brought down to the working size as it is converted.
    const fs::path clip = out_.path() / "wide.mp4";
    ASSERT_EQ(run_command("ffmpeg -loglevel error -y -f lavfi -i testsrc2=s=1280x720:r=30 "
                          "-frames:v 45 -pix_fmt yuv420p " +
                          clip.string()),
              0);
    // What one decode hands over, in the order it came, so that two decodes can be compared as a
    // whole.
    struct Kept {
        std::vector<double> times;
        std::vector<tools::WindowImage> images;
        ClipSummary summary;
    };
    const auto decode = [&](DecodeThreads threads, double until) {
        Kept kept;
        // The sink's three functions say whether a time is still wanted, turn a frame into a
        // window image, and keep that image. The last one appends to two vectors without a lock,
        // so calls to it must not overlap.
        const FrameSink sink{[until](double time) { return time < until; },
                             [](const tools::PixelView& frame) {
                                 return tools::lay_into_window(frame, tools::Framing::fill);
                             },
                             [&kept](double time, tools::WindowImage image) {
                                 kept.times.push_back(time);
                                 kept.images.push_back(std::move(image));
                             }};
        const Result<ClipSummary> summary = decode_clip(clip.string(), 0.2, sink, threads);
        EXPECT_TRUE(summary.ok()) << summary.error();
        // After a failed decode the summary keeps its defaults; the check above has already
        // reported the error.
        if (summary) kept.summary = *summary;
        return kept;
    };
    // The clip lasts 45 / 30 = 1.5 s, so a limit of 1.0 stops the decode part way and 10.0 lets it
    // reach the end; both ways of finishing must agree across threads.
    for (const double until : {1.0, 10.0}) {
        const Kept one = decode({1, -1}, until);
        // Frame n is at n/30 s: frames 0 to 29 lie before 1.0, which makes 30, and all 45 lie
        // before 10.0.
        EXPECT_EQ(one.images.size(), until < 2 ? 30u : 45u);
        for (const DecodeThreads threads : {DecodeThreads{4, 3}, DecodeThreads{2, 1}}) {
            const Kept many = decode(threads, until);
            // Equal times in equal order show that the workers' frames come out in clip order,
            // whichever was converted first.
            EXPECT_EQ(many.times, one.times);
            // Compared inside EXPECT_TRUE so that a failure prints the thread counts instead of
            // whole images.
            EXPECT_TRUE(many.images == one.images) << threads.decoder << " " << threads.workers;
            EXPECT_EQ(many.summary.frames, one.summary.frames);
            EXPECT_EQ(many.summary.end_seconds, one.summary.end_seconds);
            EXPECT_EQ(many.summary.reached_end, one.summary.reached_end);
        }
    }
}

TEST_F(ScriptMake, ListsAndPlaylistsAreRefusedAndOpenNothing) {
    // Each names a FIFO that nothing writes: opening it would wait for ever.
    const fs::path fifo = out_.path() / "fifo.mp4";
    // Opening a FIFO for reading blocks until something opens it for writing, so following a list
    // to it shows up as a hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::copy_file(input("disc.mp4"), out_.path() / "other.mp4");
    const auto text = [](const std::string& words) {
        return std::vector<uint8_t>(words.begin(), words.end());
    };
    // The first list names a clip that decodes, so following it would succeed and fail the test.
    // The session names a port on this computer instead of a file. The first two also carry names
    // of formats that are read, so a refusal must come from the content.
    const std::pair<fs::path, std::string> cases[] = {
        {out_.write("list.gif", text("ffconcat version 1.0\nfile other.mp4\n")), "(concat)"},
        {out_.write("fifo-list.mp4", text("ffconcat version 1.0\nfile fifo.mp4\n")), "(concat)"},
        {out_.write("play.m3u8", text("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nfifo.mp4\n"
                                      "#EXT-X-ENDLIST\n")),
         "(hls)"},
        {out_.write("session.sdp", text("v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=x\r\nc=IN IP4 "
                                        "127.0.0.1\r\nt=0 0\r\nm=video 5004 RTP/AVP 96\r\n")),
         "(sdp)"},
    };
    for (const auto& [list, format] : cases) {
        // Run as a child process so that the wait can be limited: a command stuck on the FIFO
        // fails the test after 20 seconds. OUT is relative to the folder given last, which is
        // where it is looked for below.
        lanterns::testing::ChildProcess make(std::string(LANTERNS_BIN_DIR) + "/lanterns",
                                             {"script", "make", list.string(), "OUT"}, out_.path());
        EXPECT_EQ(make.wait_for_exit(std::chrono::seconds(20)), 1) << list;
        const std::string said = make.error_output();
        // rfind from position 0 can match only at the very start, so this is a test for a prefix.
        EXPECT_EQ(said.rfind("lanterns script make: " + list.string() + ": ", 0), 0u) << said;
        EXPECT_NE(said.find(format + ": not a format that is read;"), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_FALSE(fs::exists(out_.path() / "OUT"));
    }
}

// A GIF whose screen is 65535 pixels square, holding one pixel.
std::vector<uint8_t> huge_gif() {
    // The file is 29 bytes long yet declares 65535 x 65535 = 4,294,836,225 pixels, so it has to be
    // refused by the declared size and not by the amount of data.
    return {'G', 'I', 'F',  '8',  '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0, 0,  // screen
            ',', 0,   0,    0,    0,   1,   0,    1,    0,    0x00,              // one pixel
            2,   2,   0x4C, 0x01, 0,   ';'};
}

// Exit 1 means that the words were understood but the input could not be used; badly formed words
// give 2, as BadWordsExitTwo checks.
TEST_F(ScriptMake, BadInputIsOneLineAndLeavesNothing) {
    const fs::path fifo = out_.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path text = out_.write("notes.mp4", {'h', 'e', 'l', 'l', 'o', '\n'});
    const fs::path huge = out_.write("huge.gif", huge_gif());
    struct Case {
        std::string words;
        std::string said;
    };
    // The words are everything before OUT, so a case can carry options too. The last one starts at
    // 5 s in a clip of 3 s, and tone.wav is a sound FFmpeg reads but which has no picture.
    const Case cases[] = {
        {(out_.path() / "missing.mp4").string(), "missing (no such file)"},
        {out_.path().string(), "is a folder"},
        {fifo.string(), "a FIFO, not a regular file"},
        {text.string(), "not a video, GIF or image that FFmpeg can read"},
        {input("tone.wav").string(), "(wav): not a format that is read"},
        {huge.string(), "65535x65535 pixels, larger than an image that is read"},
        {(out_.path() / "none%03d.png").string(), "no file of the sequence"},
        {"--from 5 " + input("disc.mp4").string(), "nothing to show from 5"},
    };
    for (const Case& c : cases) {
        const fs::path out = out_.path() / "OUT.04H";
        std::string output;
        EXPECT_EQ(run_lanterns("script make " + c.words + " " + out.string(), &output), 1)
            << c.words;
        EXPECT_EQ(output.rfind("lanterns script make: ", 0), 0u) << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        EXPECT_FALSE(fs::exists(out)) << c.words;
    }
    // Nothing half-written beside the outputs either.
    for (const auto& entry : fs::directory_iterator(out_.path())) {
        // The folder also holds the FIFO, the notes and the GIF made above, so it cannot simply be
        // checked for being empty; leftovers are looked for by name.
        EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos);
    }
}

TEST_F(ScriptMake, BadWordsExitTwo) {
    const std::string in = input("disc.gif").string(), out = (out_.path() / "OUT.04H").string();
    // The last two cases are an input with no OUT at all and an OUT that is an existing folder.
    for (const std::string& words :
         {"--length 0 " + in + " " + out, "--length 601 " + in + " " + out,
          "--from -1 " + in + " " + out, "--from soon " + in + " " + out,
          "--sideways " + in + " " + out, in, in + " " + out_.path().string()}) {
        std::string output;
        EXPECT_EQ(run_lanterns("script make " + words, &output), 2) << words << ": " << output;
        EXPECT_FALSE(fs::exists(out)) << words;
    }
}

TEST_F(ScriptMake, ScreenRecordingsDoNotFlash) {
    // Windows opening and moving four times a second on a dark grey desk:
    // the window's mean brightness never jumps while the input's holds.
    const fs::path clip = out_.path() / "screen.mp4";
    ASSERT_EQ(run_command("ffmpeg -loglevel error -y -f lavfi -i "
                          "\"color=c=0x1c1c1c:s=200x150:r=30:d=3\" -vf \""
                          "drawbox=x='10+mod(floor(t*4)*37,100)':y='10+mod(floor(t*4)*53,70)':"
                          "w=80:h=50:color=0x303030:t=fill,"
                          "drawbox=x='20+mod(floor(t*4)*71,110)':y='30+mod(floor(t*4)*29,90)':"
                          "w=60:h=30:color=white:t=2\" -pix_fmt yuv420p " +
                          clip.string()),
              0);
    std::string output;
    ASSERT_EQ(run_lanterns("script make " + clip.string() + " " + (out_.path() / "OUT").string(),
                           &output),
              0)
        << output;
    EXPECT_NE(output.find("flashes: 0 refreshes"), std::string::npos) << output;
    // A picture that never changes would have no flashes either, so the outlines of the input must
    // be found as well.
    EXPECT_GE(figure(output, "mean edge correlation "), 0.6) << output;
}

TEST_F(ScriptMake, LongPassesSayTheirDetailFallsAndStillMake) {
    struct Case {
        const char* length;
        bool said;
    };
    // The two lengths lie on either side of the point where the note appears. 30 is also the
    // length the note recommends, so it must make a script without the note.
    for (const Case& c : {Case{"30", false}, Case{"40", true}}) {
        const fs::path out = out_.path() / "OUT.04H";
        std::string output;
        ASSERT_EQ(run_lanterns("script make --length " + std::string(c.length) + " " +
                                   input("disc.mp4").string() + " " + out.string(),
                               &output),
                  0)
            << output;
        // The line break and indent at the front require the note to start a line of its own.
        const size_t at = output.find("\n  detail falls: a pass of ");
        EXPECT_EQ(at != std::string::npos, c.said) << output;
        if (c.said) {
            // The search starts at the note, so the advice must come after it; there is no such
            // position when the note is absent.
            EXPECT_NE(
                output.find("too few to keep the outlines; --length 30 or less keeps them\n", at),
                std::string::npos)
                << output;
        }
        std::string checked;
        // A pass with less detail must still be a valid script, so both lengths are checked.
        EXPECT_EQ(run_lanterns("script check " + out.string(), &checked), 0) << checked;
    }
}

// Real photographs moving as people film them, and a real animated GIF
// from a Debian package: at the default pass, the outlines of what the
// footage shows play where they are (the edges figure at least 0.5).
class RealFootage : public ::testing::Test {
  protected:
    static constexpr const char* kPhotos = "/usr/share/backgrounds/";
    static constexpr const char* kGif =
        "/usr/share/doc/python3-pyglet/examples/programming_guide/dinosaur.gif";

    lanterns::testing::TempDir folder_;
};

TEST_F(RealFootage, OutlinesOfPansStopMotionPhoneClipsAndGifsPlay) {
    const std::string photos = kPhotos, in = folder_.path().string() + "/";
    // One photograph and the GIF stand for their two packages: without either the test is skipped,
    // not failed.
    if (!fs::exists(photos + "sunset_by_Aitzol_Berasategi.jpg") || !fs::exists(kGif)) {
        GTEST_SKIP() << "needs the Debian packages lomiri-wallpapers-16.04 and python3-pyglet";
    }
    const std::string ffmpeg = "ffmpeg -loglevel error -y ";
    // Scales until the picture covers 200x150 and then cuts off the excess, so nothing is
    // stretched and the stills have one size, as a sequence needs. A 1600x900 picture becomes
    // about 267x150 and loses its sides.
    const std::string still = "scale=200:150:force_original_aspect_ratio=increase,crop=200:150";
    // The commands run in order, because stop.mp4 is made from the three stills before it. Three
    // stills at 4 a second last 0.75 s, and -stream_loop 3 repeats them three more times: 3 s, as
    // long as the other two clips.
    for (const std::string& made : {
             // A slow zoom over a sunset, 3 seconds.
             ffmpeg + "-loop 1 -i " + photos +
                 "sunset_by_Aitzol_Berasategi.jpg -vf \"scale=800:-2,zoompan=z='1+0.002*on':"
                 "x='iw/2-iw/zoom/2':y='ih/2-ih/zoom/2':d=1:s=200x150:fps=30\" -frames:v 90 "
                 "-pix_fmt yuv420p " +
                 in + "pan.mp4",
             // A phone held upright, panning with a shaking hand.
             ffmpeg + "-loop 1 -i " + photos +
                 "friends_by_Aitzol_Berasategi.jpg -vf \"scale=-2:600,zoompan=z=1.3:"
                 "x='(iw-iw/zoom)*(0.5+0.3*sin(on/40))+4*sin(on*0.7)':"
                 "y='(ih-ih/zoom)/2+3*sin(on*0.9)':d=1:s=136x240:fps=30\" -frames:v 90 "
                 "-pix_fmt yuv420p " +
                 in + "phone.mp4",
             // Three photographs, four a second.
             ffmpeg + "-i " + photos + "picosdeeuropa_by_Aitzol_Berasategi.jpg -vf " + still + " " +
                 in + "still0.png",
             ffmpeg + "-i " + photos + "greentock_by_Peter_Nerlich.jpg -vf " + still + " " + in +
                 "still1.png",
             ffmpeg + "-i " + photos + "life_by_Aitzol_Berasategi.jpg -vf " + still + " " + in +
                 "still2.png",
             ffmpeg + "-framerate 4 -stream_loop 3 -i " + in +
                 "still%d.png -vf fps=30 -pix_fmt yuv420p " + in + "stop.mp4",
         }) {
        ASSERT_EQ(run_command(made), 0) << made;
    }
    // The phone clip is 136x240, taller than wide, so a portrait input is covered too. No --length
    // is given, so the default pass is what gets measured.
    for (const std::string& clip :
         {in + "pan.mp4", in + "phone.mp4", in + "stop.mp4", std::string(kGif)}) {
        std::string output;
        ASSERT_EQ(run_lanterns("script make " + clip + " " + in + "OUT.04H", &output), 0) << output;
        EXPECT_GE(figure(output, "mean edge correlation "), 0.5) << clip << ": " << output;
    }
}

}  // namespace
}  // namespace lanterns::clips

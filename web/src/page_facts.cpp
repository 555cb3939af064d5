// The facts the page's script needs of the show, handed over in one answer
// (JSON), each from where it is defined: the data files' names and sizes,
// the sound's rate, the screen's and the video's sizes, the exit codes, the
// page's folders, the programs, and what the page takes of a visitor's file.
#include <emscripten.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "base/exit_codes.h"
#include "common/picture.h"
#include "machine/latched_image.h"
#include "machine/timing.h"
#include "player/audio_sink.h"
#include "player/music_source.h"
#include "present/video_size.h"
#include "run/program_table.h"
#include "strokes/stroke_format.h"
#include "web/src/page_folders.h"

namespace lanterns::web {

namespace {

// The most the page takes of a visitor's file of each kind: the page holds
// a whole file in memory while it reads it, the browser's copy beside the
// module's, so these are below the native runner's own limits.
constexpr uint64_t kModuleLimitBytes = uint64_t{64} << 20;
constexpr uint64_t kImageLimitBytes = uint64_t{64} << 20;
constexpr uint64_t kClipLimitBytes = uint64_t{256} << 20;

// A JSON string of plain text (names, paths).
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string facts_json() {
    const present::VideoSize video;
    std::ostringstream out;
    out.precision(17);
    out << "{\"refreshHz\":" << machine::kRefreshHz                    //
        << ",\"sampleRate\":" << player::kSampleRateHz                 //
        << ",\"pictureFile\":" << quoted(common::kPictureFileName)     //
        << ",\"pictureBytes\":" << common::kPictureFileBytes           //
        << ",\"scriptFile\":" << quoted(strokes::kScriptFileName)      //
        << ",\"scriptBytes\":" << strokes::kScriptFileBytes            //
        << ",\"moduleHeaderBytes\":" << player::module_header_bytes()  //
        << ",\"limits\":{\"moduleBytes\":" << kModuleLimitBytes        //
        << ",\"imageBytes\":" << kImageLimitBytes                      //
        << ",\"clipBytes\":" << kClipLimitBytes << "}"                 //
        << ",\"screen\":{\"width\":" << machine::kScreenWidth          //
        << ",\"height\":" << machine::kScreenHeight << "}"             //
        << ",\"video\":{\"width\":" << video.width << ",\"height\":" << video.height << "}"
        << ",\"exitCodes\":{\"success\":" << base::kExitSuccess  //
        << ",\"failure\":" << base::kExitFailure                 //
        << ",\"usage\":" << base::kExitUsage                     //
        << ",\"interrupted\":" << base::kExitInterrupted << "}"  //
        << ",\"folders\":{\"data\":" << quoted(kDataFolder)      //
        << ",\"sample\":" << quoted(kSampleFolder)               //
        << ",\"music\":" << quoted(kMusicFolder)                 //
        << ",\"tune\":" << quoted(kTuneFolder) << "}"            //
        << ",\"tuneFile\":" << quoted(kTuneFile)                 //
        << ",\"programs\":[";
    const char* separator = "";
    for (const run::Program& program : run::show_programs()) {
        out << separator << quoted(program.name);
        separator = ",";
    }
    out << "]}";
    return out.str();
}

}  // namespace

}  // namespace lanterns::web

extern "C" {

// The facts, as one JSON object; the same text for the module's life.
EMSCRIPTEN_KEEPALIVE const char* lanterns_facts() {
    static const std::string facts = lanterns::web::facts_json();
    return facts.c_str();
}

}  // extern "C"

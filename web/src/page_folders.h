// The page's folders in the browser's file system, which the page's script
// fills before a run and the run reads: named once, here, and handed to the
// script with the other facts (page_facts.cpp).
#pragma once

namespace lanterns::web {

// The visitor's own files, where the runner's current folder would be.
inline constexpr const char* kDataFolder = "/data";
// The bundled sample data, made while the page loads, for what /data lacks.
inline constexpr const char* kSampleFolder = "/sample";
// A module the visitor gave, or one the URL names.
inline constexpr const char* kMusicFolder = "/music";
// The bundled tune, made while the page loads, which the player reads.
inline constexpr const char* kTuneFolder = "/tune";
inline constexpr const char* kTuneFile = "lanterns-tune.xm";

}  // namespace lanterns::web

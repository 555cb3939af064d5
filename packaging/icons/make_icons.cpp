// Build step: makes the application icon from a screenshot of the show. Cuts
// the shape in a region of the screenshot out of its background and writes it
// as OUTDIR/lanterns-SIZE.png at each size given; a size written
// SIZE-maskable makes OUTDIR/lanterns-SIZE-maskable.png, the shape inside the
// safe circle on opaque black, for a launcher that cuts icons to its shape.
//
// usage: make_icons SCREENSHOT LEFT TOP WIDTH HEIGHT OUTDIR SIZE[-maskable]...
#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/exit_codes.h"
#include "files/output_file.h"
#include "images/image_files.h"
#include "packaging/icons/icon_picture.h"

namespace {

// Accepts a whole word of decimal digits only: an empty word, "12px" and "-3" all give nullopt.
std::optional<int> parse_count(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The upper limit also keeps sums such as left + width, which cut_out_shape forms, well inside
    // an int.
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 16384)
        return std::nullopt;
    return value;
}

int fail(const std::string& why) {
    std::cerr << "make_icons: " << why << "\n";
    return lanterns::base::kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.size() < 7) {
        std::cerr
            << "usage: make_icons SCREENSHOT LEFT TOP WIDTH HEIGHT OUTDIR SIZE[-maskable]...\n";
        return lanterns::base::kExitUsage;
    }
    static const std::string kMaskable = "-maskable";
    std::vector<int> numbers;
    std::vector<bool> maskable;
    for (size_t i = 1; i < words.size(); ++i) {
        if (i == 5) continue;  // OUTDIR
        std::string word = words[i];
        const bool masked =
            i > 5 && word.size() > kMaskable.size() &&
            word.compare(word.size() - kMaskable.size(), kMaskable.size(), kMaskable) == 0;
        if (masked) word.resize(word.size() - kMaskable.size());
        maskable.push_back(masked);
        const auto number = parse_count(word);
        if (!number) {
            std::cerr << "make_icons: not a pixel count: " << words[i] << "\n";
            return lanterns::base::kExitUsage;
        }
        numbers.push_back(*number);
    }
    const auto picture = lanterns::images::read_rgb_image(words[0]);
    if (!picture) return fail(picture.error());
    const lanterns::packaging::Box region{numbers[0], numbers[1], numbers[2], numbers[3]};
    const auto shape = lanterns::packaging::cut_out_shape(*picture, region);
    if (!shape) return fail(words[0] + ": " + shape.error());
    const std::filesystem::path folder = words[5];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail(folder.string() + ": " + error.message());
    for (size_t i = 4; i < numbers.size(); ++i) {
        const int size = numbers[i];
        if (size == 0) return fail("an icon of 0 pixels");
        const auto png = lanterns::packaging::encode_rgba_png(
            maskable[i] ? lanterns::packaging::maskable_square(*shape, size)
                        : lanterns::packaging::scale_square(*shape, size));
        const std::filesystem::path file =
            folder / ("lanterns-" + std::to_string(size) + (maskable[i] ? kMaskable : "") + ".png");
        if (!png) return fail(file.string() + ": " + png.error());
        const lanterns::Status written = lanterns::files::write_output_file(file, *png);
        if (!written) return fail(written.error());
    }
    return 0;
}

/*
 * Converts an image into a picture file, or a picture file into an indexed PNG. The words are
 * parsed first, then OUT is compared with IN and opened, and only then is IN read, so a bad name
 * costs no decoding. Each conversion builds its whole result in memory and hands it to the output
 * in one commit. Trouble with the words or with OUT's name gives the usage code, and trouble from
 * then on gives the failure code.
 */
#include <cstdio>
#include <iostream>
#include <optional>

#include "apps/commands.h"
#include "base/exit_codes.h"
#include "common/picture.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "files/output_not_input.h"
#include "images/image_files.h"
#include "tools/picture_mapping.h"

namespace lanterns::apps {

// A fixed text: the sizes, defaults and exit codes in it do not follow the constants and must be
// changed by hand along with the code.
const char kPictureUsage[] =
    "usage: lanterns picture [--fill | --fit] [--no-diffusion] IN OUT\n"
    "       lanterns picture --to-png IN OUT\n"
    "\n"
    "The first form turns a PNG or JPEG image IN into a picture file OUT (the\n"
    "format of LANTERNS.05H): scaled to 640x480, each pixel mapped to the picture\n"
    "palette by its nearest colour in Oklab, with error diffusion. It prints the\n"
    "mean colour error (Oklab distance, per pixel and over 3x3 squares).\n"
    "The second form turns a picture file IN into an indexed PNG OUT, 640x480,\n"
    "whose palette is the picture palette.\n"
    "\n"
    "options:\n"
    "  --fill           cover the whole picture, cropping what sticks out (default)\n"
    "  --fit            show the whole image, on palette colour 0 where it ends\n"
    "  --no-diffusion   nearest colours only, no error diffusion\n"
    "  -h, --help       this text\n"
    "\n"
    "OUT must be a regular file or a new name: a folder, a device or a FIFO is\n"
    "refused at once, and so is IN itself (by name, through a link or as the\n"
    "same file), which is left as it is.\n"
    "\n"
    "Exit codes: 0 done, 1 IN cannot be read or decoded or writing OUT failed\n"
    "(nothing is left at OUT then), 2 bad options or an OUT that cannot be made.\n";

namespace {

// The defaults are those the usage text promises. Once parse() succeeds without help, paths holds
// exactly IN and then OUT. Only the image-to-picture direction reads diffuse and framing.
struct PictureOptions {
    bool to_png = false;
    bool diffuse = true;
    tools::Framing framing = tools::Framing::fill;
    std::vector<std::string> paths;
};

// Returns the exit code as well, so that a conversion can report and leave in one statement.
int fail(const std::string& why) {
    std::cerr << "lanterns picture: " << why << "\n";
    return base::kExitFailure;
}

int picture_to_png(const std::string& in, files::OutputFile& output) {
    const std::string out = output.path().string();
    const Result<uint64_t> size = files::input_file_size(in);
    if (!size) return fail(size.error());
    // The size is compared before the read, so a file of another length is refused with its true
    // size in the message and is not loaded.
    if (*size != common::kPictureFileBytes) {
        return fail(in + ": not a picture file (" + std::to_string(*size) +
                    " bytes; a picture file has " + std::to_string(common::kPictureFileBytes) +
                    ")");
    }
    const Result<std::vector<uint8_t>> bytes =
        files::read_input_file(in, {common::kPictureFileBytes, "a picture file"});
    if (!bytes) return fail(bytes.error());
    // A view into bytes past the header, not a copy, so bytes must stay alive until the encoding
    // is done.
    const std::span<const uint8_t> pixels(bytes->data() + common::kPictureHeaderBytes,
                                          common::kPicturePixelBytes);
    const auto png = images::encode_png(common::kPictureWidth, common::kPictureHeight, pixels,
                                        tools::picture_palette_colours().rgb8);
    if (!png) return fail(out + ": " + png.error());
    // Comes after the encoding, so a failure up to here leaves with nothing committed to OUT.
    if (const Status written = output.commit_bytes(*png); !written) return fail(written.error());
    std::cout << out << ": 640x480 indexed PNG of " << in << "\n";
    return 0;
}

int image_to_picture(const PictureOptions& options, files::OutputFile& output) {
    const std::string& in = options.paths[0];
    const std::string& out = options.paths[1];
    const Result<tools::RgbImage> read = images::read_rgb_image(in);
    if (!read) return fail(read.error());
    const tools::MadePicture made = make_picture_file(*read, options.framing, options.diffuse);
    if (const Status written = output.commit_bytes(made.file); !written) {
        return fail(written.error());
    }
    const tools::ColourError& error = made.error;
    char line[160];
    // snprintf cuts the text at the buffer's size rather than writing past it. Four decimals are
    // kept: an error of 0.01234 prints as 0.0123.
    std::snprintf(line, sizeof line,
                  "mean colour error %.4f per pixel, %.4f over 3x3 squares (Oklab)",
                  error.per_pixel, error.over_3x3);
    // The width and height are those of the image as read, before it is scaled to the picture's
    // size.
    std::cout << out << ": picture file from " << in << " (" << read->width << "x" << read->height
              << ", " << (options.framing == tools::Framing::fill ? "filled" : "fitted") << ", "
              << (options.diffuse ? "error diffusion" : "no diffusion") << "); " << line << "\n";
    return 0;
}

// Empty with a message on standard error when the words are wrong.
std::optional<PictureOptions> parse(const std::vector<std::string>& arguments, bool& help) {
    // Words are taken from left to right, and options may stand before, between or after the
    // paths. Where two options disagree the later one holds: `--fill --fit` ends as fit.
    PictureOptions options;
    for (const std::string& argument : arguments) {
        if (argument == "-h" || argument == "--help") {
            // Returns at once with options that may lack their paths, so the caller must look at
            // help first. An unknown option standing before --help is still reported as an error.
            help = true;
            return options;
        } else if (argument == "--to-png") {
            options.to_png = true;
        } else if (argument == "--fill") {
            options.framing = tools::Framing::fill;
        } else if (argument == "--fit") {
            options.framing = tools::Framing::fit;
        } else if (argument == "--no-diffusion") {
            options.diffuse = false;
        } else if (argument.starts_with("-") && argument.size() > 1) {
            std::cerr << "lanterns picture: unknown option " << argument << "\n";
            return std::nullopt;
        } else {
            // A lone "-" arrives here too, since the test above wants more than one character, and
            // it counts as a path.
            options.paths.push_back(argument);
        }
    }
    if (options.paths.size() != 2) {
        std::cerr << "lanterns picture: needs IN and OUT (try --help)\n";
        return std::nullopt;
    }
    return options;
}

}  // namespace

int picture_command(const std::vector<std::string>& arguments) {
    bool help = false;
    const std::optional<PictureOptions> options = parse(arguments, help);
    // Must come before options is used: with help set, the two paths may not be there.
    if (help) {
        std::cout << kPictureUsage;
        return 0;
    }
    if (!options) return base::kExitUsage;
    // OUT is looked at before any work: one that may not be written is a bad
    // argument. A device or FIFO is refused rather than opened, since
    // opening a FIFO that nothing reads waits for ever; IN itself is never
    // written over.
    if (const Status distinct = files::output_is_not_input(options->paths[1], options->paths[0]);
        !distinct) {
        std::cerr << "lanterns picture: " << distinct.error() << "\n";
        return base::kExitUsage;
    }
    // Stays open in this function while the conversion borrows it by reference and commits to it.
    Result<files::OutputFile> output = files::OutputFile::create(options->paths[1]);
    if (!output) {
        std::cerr << "lanterns picture: " << output.error() << "\n";
        return base::kExitUsage;
    }
    if (options->to_png) return picture_to_png(options->paths[0], *output);
    return image_to_picture(*options, *output);
}

}  // namespace lanterns::apps

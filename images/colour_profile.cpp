/*
 * Turns 8-bit pixels into sRGB through lcms2: RGB images as a whole and in place, CMYK one row at
 * a time. Both paths open the embedded profile from memory, check that its colour space matches
 * the pixels and build a perceptual transform to sRGB. A step that fails ends the path early: an
 * RGB image is then still untouched, and a CMYK converter is left without a transform, which makes
 * convert_row use its own arithmetic.
 */
#include "images/colour_profile.h"

#include <lcms2.h>

#include <memory>

namespace lanterns::images {

namespace {

// unique_ptr skips its deleter for null, so lcms2 is never asked to close a profile that failed to
// open.
struct ProfileClose {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TransformDelete {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Transform = std::unique_ptr<void, TransformDelete>;
using Profile = std::unique_ptr<void, ProfileClose>;

// lcms2 would otherwise print nothing but keep going; what it says about a
// profile it cannot use changes nothing here.
void ignore_message(cmsContext, cmsUInt32Number, const char*) {}

}  // namespace

void convert_to_srgb(std::span<const uint8_t> icc_profile, tools::RgbImage& image) {
    if (icc_profile.empty() || image.rgb.empty()) return;
    cmsSetLogErrorHandler(ignore_message);
    const Profile source(cmsOpenProfileFromMem(icc_profile.data(),
                                               static_cast<cmsUInt32Number>(icc_profile.size())));
    // TYPE_RGB_8 below promises three channels, so a grey or CMYK profile cannot be used with it.
    if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData) return;
    const Profile srgb(cmsCreate_sRGBProfile());
    if (!srgb) return;
    const Transform transform(
        cmsCreateTransform(source.get(), TYPE_RGB_8, srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0));
    if (!transform) return;
    // Row by row: a row's pixel count always fits lcms2's count.
    for (int y = 0; y < image.height; ++y) {
        // Source and destination are both three bytes a pixel, so a row can be converted onto
        // itself.
        uint8_t* row = image.rgb.data() + static_cast<size_t>(y) * image.width * 3;
        cmsDoTransform(transform.get(), row, row, static_cast<cmsUInt32Number>(image.width));
    }
}

void CmykToSrgb::TransformDelete::operator()(void* transform) const {
    cmsDeleteTransform(transform);
}

CmykToSrgb::CmykToSrgb(std::span<const uint8_t> icc_profile, bool inverted) : inverted_(inverted) {
    if (icc_profile.empty()) return;
    cmsSetLogErrorHandler(ignore_message);
    // Both profiles close when the constructor returns; an lcms2 transform keeps working without
    // them.
    const Profile source(cmsOpenProfileFromMem(icc_profile.data(),
                                               static_cast<cmsUInt32Number>(icc_profile.size())));
    if (!source || cmsGetColorSpace(source.get()) != cmsSigCmykData) return;
    const Profile srgb(cmsCreate_sRGBProfile());
    if (!srgb) return;
    // lcms2's _REV formats read 255 as no ink, as Adobe stores them.
    transform_.reset(cmsCreateTransform(source.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8,
                                        srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0));
}

// A moved-from converter has a null transform and would fall back to the plain formula.
CmykToSrgb::CmykToSrgb(CmykToSrgb&&) noexcept = default;
CmykToSrgb::~CmykToSrgb() = default;

void CmykToSrgb::convert_row(const uint8_t* inks, uint8_t* rgb, int width) const {
    if (transform_) {
        cmsDoTransform(transform_.get(), inks, rgb, static_cast<cmsUInt32Number>(width));
        return;
    }
    for (size_t i = 0; i < static_cast<size_t>(width); ++i) {
        const auto paper = [&](size_t c) -> unsigned {  // 255 - ink
            const unsigned value = inks[i * 4 + c];
            return inverted_ ? value : 255 - value;
        };
        const unsigned black = paper(3);
        // Adding 127 rounds to nearest: paper 200 and black 100 give (20000 + 127) / 255 = 78. The
        // largest case, 255 and 255, gives 255, so the byte cannot overflow.
        for (size_t c = 0; c < 3; ++c)
            rgb[i * 3 + c] = static_cast<uint8_t>((paper(c) * black + 127) / 255);
    }
}

}  // namespace lanterns::images

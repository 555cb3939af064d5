#include "images/colour_profile.h"

#include <lcms2.h>

#include <memory>

namespace lanterns::images {

namespace {

struct ProfileClose {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TransformDelete {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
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
    if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData) return;
    const Profile srgb(cmsCreate_sRGBProfile());
    if (!srgb) return;
    const std::unique_ptr<void, TransformDelete> transform(
        cmsCreateTransform(source.get(), TYPE_RGB_8, srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0));
    if (!transform) return;
    // Row by row: a row's pixel count always fits lcms2's count.
    for (int y = 0; y < image.height; ++y) {
        uint8_t* row = image.rgb.data() + static_cast<size_t>(y) * image.width * 3;
        cmsDoTransform(transform.get(), row, row, static_cast<cmsUInt32Number>(image.width));
    }
}

}  // namespace lanterns::images

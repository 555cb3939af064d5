// The check mode's only sink besides the digests: a run as fast as the
// machine goes, which still returns to the browser now and then, so that the
// page is not taken for one that hangs.
#pragma once

#include <chrono>

#include "machine/latched_image.h"
#include "web/src/page_host.h"

namespace lanterns::web {

class CheckYield : public machine::LatchSink {
  public:
    explicit CheckYield(PageHost& host) : host_(host) {}
    void on_latch(const machine::LatchedImage& image, machine::InputPort& input) override;

  private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kBetweenYields{250};

    PageHost& host_;
    Clock::time_point last_ = Clock::now();
};

}  // namespace lanterns::web

#pragma once
// The one-time banner: at the first start of an installation the advertisement service is asked,
// once, whether to show a banner. The marker "ad_requested" is written before asking, so a
// failed request is not repeated either. Every failure ends it quietly.
#include <string>

namespace lumbrex::ads {

inline constexpr const char* kMarkerFile = "ad_requested";

// Called by the setup step on the main thread; returns at once. Does nothing when the marker
// exists or ADS_URL is off.
void maybe_show(const std::string& client_id);

// The body of the thread maybe_show starts: the request, then the window on the main thread.
void request_and_show(const std::string& client_id);

}  // namespace lumbrex::ads

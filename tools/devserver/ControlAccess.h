// How a caller proves it may use the /__control routes: the run's control token, read from the
// data folder, sent in a header. Shared by the server and the test harness.
#pragma once

namespace zuv::devserver {

// Made anew (owner-only) at every start in the data folder; removed again at a clean stop.
inline constexpr const char *kControlTokenFileName = "control-token";
inline constexpr const char *kControlTokenHeader = "X-Zuv-Control-Token";

} // namespace zuv::devserver

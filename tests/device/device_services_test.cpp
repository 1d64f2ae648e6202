// Pins the device services' behaviour through the recording stand-in used by headless runs.
#include "engine/device/recording_device_services.h"

#include <gtest/gtest.h>

#include <ostream>

namespace engine::device {

// Readable failures: name(args...) -> result.
void PrintTo(const DeviceCall& call, std::ostream* os) {
    *os << call.name << '(';
    // The separator is chosen by index, so it comes before every argument but the first: two
    // arguments print as name("a", "b") and an empty list as name().
    for (std::size_t i = 0; i < call.args.size(); ++i) *os << (i ? ", " : "") << '"' << call.args[i] << '"';
    *os << ") -> " << (call.result ? "true" : "false");
}

namespace {

using Calls = std::vector<DeviceCall>;

TEST(DeviceServices, OnlyCheckedLinksReachThePlatform) {
    RecordingDeviceServices device;
    EXPECT_TRUE(device.open_url("HTTPS://example.com/game"));
    EXPECT_FALSE(device.open_url("javascript:alert(1)"));
    // The whole ordered list is compared, so an extra platform step would fail the test as surely
    // as a missing one. The accepted link is logged as the caller wrote it but launched with its
    // scheme in lower case, and the refused link has no launch_url entry at all.
    EXPECT_EQ(device.calls(), (Calls{{"open_url", {"HTTPS://example.com/game"}, true},
                                     {"launch_url", {"https://example.com/game"}, true},
                                     {"open_url", {"javascript:alert(1)"}, false}}));
}

// The headless runs' "device" journal listens: each call with its final result, the platform's
// steps inside a call before the call itself.
TEST(DeviceServices, ListenersHearEachCallWithItsOutcome) {
    RecordingDeviceServices device;
    Calls heard;
    // The lambda holds heard by reference, so heard must outlive the listener; it does until the
    // listener is replaced further down.
    device.set_on_call([&](const DeviceCall& c) { heard.push_back(c); });
    device.open_url("https://example.com/a");
    device.open_url("ftp://example.com/b");
    device.vibrate(40);
    device.request_quit();
    // This order differs from calls(), where open_url stands before its launch_url: a listener
    // hears a call once its result is known, so the inner step arrives first. With no gamepad
    // present the rumble reports false, yet vibrate itself still reports true.
    EXPECT_EQ(heard, (Calls{{"launch_url", {"https://example.com/a"}, true},
                            {"open_url", {"https://example.com/a"}, true},
                            {"open_url", {"ftp://example.com/b"}, false},
                            {"rumble", {"40"}, false},
                            {"vibrate", {"40"}, true},
                            {"request_quit", {}, true}}));
    // An empty function detaches the listener but does not stop the recording. The second
    // request_quit therefore leaves heard at 6 entries while calls() grows from 6 to 7.
    device.set_on_call({});
    device.request_quit();
    EXPECT_EQ(heard.size(), 6u);
    EXPECT_EQ(device.calls().size(), 7u);
}

TEST(DeviceServices, VibrateRumblesWithinLimits) {
    RecordingDeviceServices device;
    device.vibrate(200);  // no gamepad: asked for, logged, nothing rumbles
    device.set_gamepad_present(true);
    // An overlong request is logged as asked but cut before it reaches the gamepad: 60000 goes in
    // and the rumble entry shows 5000.
    device.vibrate(60000);
    // Zero and negative lengths are still logged as vibrate calls, but neither produces a rumble
    // entry, even with a gamepad present.
    device.vibrate(0);
    device.vibrate(-5);
    EXPECT_EQ(device.calls(), (Calls{{"vibrate", {"200"}, true},
                                     {"rumble", {"200"}, false},
                                     {"vibrate", {"60000"}, true},
                                     {"rumble", {"5000"}, true},
                                     {"vibrate", {"0"}, true},
                                     {"vibrate", {"-5"}, true}}));
}

TEST(DeviceServices, QuitAndIdentity) {
    RecordingDeviceServices device("com.maker.hazardrun");
    EXPECT_EQ(device.package_identifier(), "com.maker.hazardrun");
    EXPECT_FALSE(device.quit_requested());
    device.request_quit();
    EXPECT_TRUE(device.quit_requested());
}

TEST(ShareStandIn, OffersTheChooserAndMailsTheText) {
    RecordingDeviceServices device;
    EXPECT_EQ(device.pending_share(), nullptr);
    device.share_text("Hazard Run", "Try this & win\nhttps://example.com/?id=1");

    const ShareChooser* chooser = device.pending_share();
    // The fatal checks here and on the option count stop the test before a null pointer is
    // followed or a missing option is indexed.
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->title, "Share Via");
    ASSERT_EQ(chooser->options.size(), 2u);
    EXPECT_EQ(share_option_label(chooser->options[0]), "Copy to clipboard");
    EXPECT_EQ(share_option_label(chooser->options[1]), "E-mail");

    // Clearing the log leaves the pending share in place, so the list compared below starts with
    // the choice itself.
    device.clear_calls();
    EXPECT_TRUE(device.choose_share_option(ShareOption::email));
    EXPECT_EQ(device.pending_share(), nullptr);
    // The mail subject is the title given to share_text, not the chooser's own "Share Via". In the
    // body the & becomes %26, so it cannot start a new mail field, and the single newline becomes
    // %0D%0A.
    EXPECT_EQ(device.calls(),
              (Calls{{"choose_share", {"E-mail"}, true},
                     {"launch_url",
                      {"mailto:?subject=Hazard%20Run&body=Try%20this%20%26%20win%0D%0Ahttps%3A%2F%2Fexample.com%2F%3Fid%3D1"},
                      true}}));
}

TEST(ShareStandIn, CopiesToClipboardAndClosesOnEveryPath) {
    RecordingDeviceServices device;
    device.share_text("first", "old text");
    device.share_text("Hazard Run", "new text");  // replaces the pending one
    EXPECT_TRUE(device.choose_share_option(ShareOption::copy_to_clipboard));
    EXPECT_EQ(device.clipboard(), "new text");

    EXPECT_FALSE(device.choose_share_option(ShareOption::email));  // nothing pending
    device.share_text("s", "t");
    device.cancel_share();
    EXPECT_EQ(device.pending_share(), nullptr);
    // After a cancel, choosing must fail and leave the clipboard alone: it still holds "new text"
    // from the earlier share, not the cancelled "t".
    EXPECT_FALSE(device.choose_share_option(ShareOption::copy_to_clipboard));
    EXPECT_EQ(device.clipboard(), "new text");
}

TEST(DesktopDeviceServices, AMissingPlatformCallFailsQuietly) {
    DesktopDeviceServices device("com.maker.hazardrun", DeviceBackend{});
    // The link is well formed, so false here comes from the backend having nothing to launch it
    // with, not from the link check.
    EXPECT_FALSE(device.open_url("https://example.com/"));
    device.vibrate(100);
    device.share_text("s", "t");
    EXPECT_FALSE(device.choose_share_option(ShareOption::email));
}

}  // namespace
}  // namespace engine::device

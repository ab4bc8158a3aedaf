// Every screen of the program on a real window at its start size (800 x 600), as a user sees it:
// the app's own root and theme, each page pushed on its navigator, each of its dialogs and popup
// lists opened in turn. On each screen every text shown must stand out from what is behind it,
// be drawn as written and lie on the window; the program's fixed texts must be there character for
// character; and no control may be covered by another drawn above it. The pictures are kept in
// <build>/screen_sweep/ (the path is printed).

#include "app/account/account_page_state.h"
#include "app/crew_chief/crew_chief_globals.h"
#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/shell/app_main.h"
#include "app/shell/app_theme.h"
#include "app/shell/global_snackbar.h"
#include "app/shell/navigator.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/cloud_fixture.h"
#include "platform/credentials/credential_store.h"
#include "platform/device/device_id.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_audio_recorder.h"
#include "tests/support/fake_credential_store.h"
#include "tests/support/fake_device_id.h"
#include "tests/support/fake_display_service.h"
#include "tests/support/fake_file_selection.h"
#include "tests/support/fake_hotkey_service.h"
#include "tests/support/fake_share_service.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/fake_window_manager.h"
#include "tests/support/geolocation_fixture_server.h"
#include "tests/support/isolated_telemetry_config.h"
#include "tests/support/manual_clock.h"
#include "tests/support/memory_settings_store.h"
#include "tests/support/overlay_record_builder.h"
#include "tests/support/screen_checks.h"
#include "tests/support/screen_sweep.h"

#include <QApplication>
#include <QUuid>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace gridhawk;
using namespace gridhawk::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// The program's fixed texts, as written, by screen (a page, or a page's dialog by its object name).
const QHash<QString, QStringList>& fixedTexts()
{
    // Built once, on the first call, and kept for the whole run. Each key is a screen name exactly
    // as sweep() receives it: a page, or a page, a dot and the popup's name from popupName.
    // value() on a missing key gives an empty list, so screens absent here are checked with no
    // fixed texts. Examples are dashboard_name_29, crew_chief_signed_in and any third overlay set.
    // Each string must be found character for character, emoji and trailing spaces included, as in
    // "Laps Remaining: ".
    static const QHash<QString, QStringList> texts{
        {u"account_profile"_s, {u"Built By Sim Racers, For Sim Racers. 🏆"_s, u"Change Password 🔄"_s, u"Delete My Account 🗑️"_s, u"Gridhawk is an independent software and is not affiliated with iRacing or its partners."_s}},
        {u"account_profile.deleteDialog"_s, {u"⚠️ Confirm Deletion"_s, u"Cancel"_s, u"Delete"_s}},
        {u"account_profile.passwordDialog"_s, {u"Change Password 🔄"_s, u"New Password"_s, u"Cancel"_s, u"Update"_s}},
        {u"account_profile.resetDialog"_s, {u"Reset Password 🔄"_s, u"If you don't see the reset email, be sure to check your spam folder 📬"_s, u"Enter your email"_s, u"Cancel"_s, u"Send"_s}},
        {u"account_profile.termsDialog"_s, {u"Privacy Policy & Terms of Use 🛡️"_s, u"Close"_s}},
        {u"account_sign_in"_s, {u"Create account🧍"_s, u"Built By Sim Racers, For Sim Racers. 🏆"_s, u"Gridhawk is an independent software and is not affiliated with iRacing or its partners."_s, u"Remember Me"_s, u"Email"_s, u"Password"_s, u"Forgot Password?"_s, u"Login ✅"_s}},
        {u"account_sign_up"_s, {u"Already have an account?🧍"_s, u"Built By Sim Racers, For Sim Racers. 🏆"_s, u"First Name"_s, u"Last Name"_s, u"Phone"_s, u"Email"_s, u"Password"_s, u"Gridhawk is an independent software and is not affiliated with iRacing or its partners."_s, u"I agree to the Terms & Privacy Policy"_s, u"Remember Me"_s, u"Create Account ✅"_s}},
        {u"crew_chief"_s, {u"Crew Chief Control 🦜"_s, u"Mic:"_s, u"Meet Corvin - Your Own AI Race Manager"_s, u"Corvin delivers real-time race callouts and responds to your voice — your NEXT GEN AI strategist for iRacing & beyond. Powered By Gridhawk 🎙️"_s, u"Your Sim Gear"_s, u"Crew Chief Locked"_s, u"Log in to enable Crew Chief and start racing!"_s, u"Enable Profanity & Realism"_s, u"Let Corvin talk like a real crew chief (uncensored)"_s, u"Pedals"_s, u"AI Voice"_s, u"🎤 More voices coming soon!"_s, u"Tone"_s, u"🛠️ More tones coming soon!"_s, u"Hold a conversation or ask questions mid-race. Corvin responds in real-time. Head over to the overlay HUD and enter race mode once you are ready!"_s, u"CORVIN V1"_s, u"Race Mode"_s, u"Talk"_s, u"📡 Live iRacing Session Data"_s, u"🤖 AI-Powered Racing Assistance"_s, u"Our AI is continuously learning to improve your racing experience by analyzing real-time telemetry. We will be rolling out updates to improve this."_s, u"📊 Current AI Data (In Training) ↕️"_s, u"⏱️ Last Lap Time"_s, u"🚩 Active Flags"_s, u"🚨 Incident Count"_s, u"🎙 Last Crew Chief Message:"_s}},
        {u"crew_chief.alertDialog"_s, {u"OK"_s}},
        {u"crew_chief.infoDialog"_s, {u"AI Crew Chief Info / Trouble Shooting ℹ️"_s, u"OK"_s, u"✅ Recommended iRacing Settings: You can either turn spotter off or use the settings below."_s}},
        {u"crew_chief.registerDialog"_s, {u"Login Required 🔐"_s, u"You must create an account or log in to use Crew Chief."_s, u"Cancel"_s, u"Register"_s}},
        {u"dashboard"_s, {u"Last Session"_s, u"Crew Chief AI"_s, u"Telemetry Overlays"_s, u"Custom Paint Shop"_s, u"Gridhawk Website 🌐"_s, u"Visit Sim Shop ➡️"_s, u"Live Voice Commands & AI Audio Feedback"_s, u"Custom HUD Leaderboards & Racing Data"_s, u"Create & Manage Custom iRacing Liveries"_s, u"🌍 World Sim Racing Chat Feed"_s, u"🎨 Want Your Livery Featured? Showcase it with Gridhawk — Stand Out on Track!"_s, u"Type a message..."_s}},
        {u"dashboard.chatLoginDialog"_s, {u"Login Required 🔒"_s, u"You need a Gridhawk account to send messages."_s, u"Cancel"_s, u"Create Account"_s}},
        {u"dashboard.exitDialog"_s, {u"Exit Gridhawk 🔌"_s, u"Are you sure you want to shut down the app?"_s, u"Cancel"_s, u"Exit"_s}},
        {u"dashboard.restartDialog"_s, {u"Reset Gridhawk 🔃"_s, u"Are you sure you want to reset the app?"_s, u"Cancel"_s, u"Reset"_s}},
        {u"dashboard.updateDialog"_s, {u"🆕 Update Available"_s, u"Changelog:"_s, u"Later"_s, u"Download"_s}},
        {u"dashboard.welcomeDialog"_s, {u"Welcome to Gridhawk 🚀"_s, u"Let's Race"_s, u"Built by Sim Racers, for Sim Racers 🏁"_s, u"Gridhawk was born out of frustration — too many apps, overlays, and tools slowing down our rigs instead of helping us win. So we built something better: a lightweight, all-in-one platform designed specifically for sim racers who want pro-level tools without the clutter."_s, u"💡 What Gridhawk Does:"_s, u"⚙️ Performance First:"_s, u"We’ve optimized Gridhawk to run at over 150 FPS, even with overlays active — so you can focus on racing, not frame drops."_s, u"Thanks for supporting us — let’s build the future of sim racing together. 🏆"_s}},
        {u"marketplace"_s, {u"Gridhawk Sim Marketplace 🏆"_s, u"Gridhawk Sim Marketplace 🛒"_s, u"Buy & Sell Sim Racing Gear"_s, u"List Your Gear 🔧"_s, u"Gridhawk Sim Products"_s, u"🛍 All Listings"_s, u"👤 My Listings"_s, u"⭐ Featured"_s}},
        {u"marketplace.comingSoonDialog"_s, {u"Coming Soon 🚧"_s, u"OK"_s, u"Our products are currently in development."_s}},
        {u"marketplace.commentsDialog"_s, {u"Comments 💬"_s, u"Close"_s, u"Write a comment..."_s}},
        {u"marketplace.deleteDialog"_s, {u"Delete this listing? ⚠️"_s, u"This action cannot be undone."_s, u"Cancel"_s, u"Delete"_s}},
        {u"marketplace.descriptionDialog"_s, {u"Close"_s}},
        {u"marketplace.listingFormDialog"_s, {u"List Sim Gear For Sale 🛠️"_s, u"Cancel"_s, u"Submit"_s, u"Listing Title"_s, u"Description"_s, u"Product Category"_s, u"Location (State, ZIP, Country)"_s, u"Wheel Base"_s, u"Price (USD)"_s, u"Contact Email"_s, u"Contact Phone"_s, u"Select Images (0/6)"_s}},
        {u"marketplace.registerDialog"_s, {u"Register Required 🚫"_s, u"You must register or log in to list items for sale on the Sim Marketplace."_s, u"Cancel"_s, u"Create Account"_s}},
        {u"marketplace.safetyDialog"_s, {u"Sim Marketplace Safety & Disclaimer 🛡️"_s, u"I Understand"_s}},
        {u"paint_showcase"_s, {u"Gridhawk Paint Shop 🎨"_s, u"Gridhawk Paint Shop 🖌️"_s, u"Showcase & Promote Custom iRacing Paints"_s, u"Upload Your Liveries 🎨"_s, u"Paint Shop"_s, u"🔥 Community Liveries"_s, u"👤 My Liveries"_s, u"⭐ Featured"_s}},
        {u"paint_showcase.comingSoonDialog"_s, {u"Coming Soon 🚧"_s, u"OK"_s, u"This feature is currently in development."_s}},
        {u"paint_showcase.commentsDialog"_s, {u"Comments 💬"_s, u"Close"_s, u"Write a comment..."_s}},
        {u"paint_showcase.deleteDialog"_s, {u"Delete this post? ⚠️"_s, u"This action cannot be undone."_s, u"Cancel"_s, u"Delete"_s}},
        {u"paint_showcase.descriptionDialog"_s, {u"Close"_s}},
        {u"paint_showcase.guideDialog"_s, {u"Custom Livery Setup Guide 🎨"_s, u"Got it!"_s}},
        {u"paint_showcase.paintFormDialog"_s, {u"Submit Your Paint 🖼️"_s, u"Cancel"_s, u"Submit"_s, u"Post Title"_s, u"Trading Paints Link"_s, u"Description (optional)"_s, u"Select Category"_s, u"Tell us about this paint..."_s, u"Select Images (0/6)"_s}},
        {u"paint_showcase.registerDialog"_s, {u"Register Required"_s, u"🚫 You must be logged in to upload your liveries."_s, u"Cancel"_s, u"Create Account"_s}},
        {u"splash"_s, {u"Checking Crew Chief…"_s}},
        {u"support"_s, {u"Website Ticket Support 👋"_s, u"Open Our Website Ticket Support 💬"_s, u"Report a Bug 🐞"_s, u"Submit a Feature Request 💡"_s}},
        {u"support.bugReportDialog"_s, {u"Report a Bug 🐞"_s, u"Cancel"_s, u"Submit"_s, u"Your Name"_s, u"Bug Title"_s, u"Describe the issue"_s}},
        {u"support.featureRequestDialog"_s, {u"Feature Request 💡"_s, u"Cancel"_s, u"Submit"_s, u"Your Name"_s, u"Feature Title"_s, u"Request Details"_s}},
        {u"telemetry_layout"_s, {u"[1] Select Widgets   [2] Place on Grid   [3] Lock Widgets 🔒   [4] Enter Race Mode in Car / Exit in Garage ✅"_s, u"Enter Race Mode 🏁"_s, u"NOT RACING"_s, u"BIO FOCUS"_s, u"Waiting for Race Data..."_s, u"VR Mode: OFF"_s, u"N"_s, u"🥵 Run at least 4 valid laps..."_s, u"🛑 Throttle Released"_s, u"🚫 No Brake Applied"_s, u"LIVE FUEL - BETA"_s, u"LIVE THROTTLE"_s, u"LIVE BRAKE"_s, u"Lap times will show 'N/A' if not set yet or driver disconnected."_s, u"PROXIMITY ALERT"_s, u"TIRE HEAT - PIT"_s, u"LIVE DELTA"_s, u"G-FORCE ANALYZER"_s, u"Selected Visor (no vr support): Clear"_s, u"SPEED"_s, u"LEFT"_s, u"RIGHT"_s, u"AI CREW CHIEF (CORVIN)"_s, u"Crew Chief Disabled | Hot Key SHIFT+Z"_s, u"Laps Remaining: "_s, u"HELMET VISOR TYPE"_s, u"COLD"_s, u"LAT"_s, u"--"_s, u"LONG"_s, u"VERT"_s}},
        {u"telemetry_layout.loginRequiredDialog"_s, {u"Cancel"_s}},
        {u"telemetry_layout.overlayVisibilityMenu"_s, {u"Speed"_s, u"Fuel"_s, u"Throttle"_s, u"Brake"_s, u"Standings"_s, u"Proximity"_s, u"TireHeat"_s, u"LiveDelta"_s, u"FocusMeter"_s, u"LineDeviation"_s, u"CrewChief"_s, u"VisorSelector"_s, u"DriverProfile"_s, u"Simagotchi"_s, u"TireWear"_s, u"TrackOverlay"_s, u"FlagStatus"_s, u"DriverPromo"_s, u"Trophy"_s, u"SectorTracker"_s, u"BlackBox"_s, u"TrackProgress"_s, u"YouTubePOV"_s}},
        {u"telemetry_layout.promoEditorDialog"_s, {u"Cancel"_s, u"YouTube URL"_s, u"Twitch URL"_s, u"Facebook URL"_s, u"Instagram URL"_s, u"Discord URL"_s}},
        {u"telemetry_visor_buttons"_s, {u"HELMET VISOR TYPE"_s, u"Clear"_s, u"Tinted"_s, u"Cracked"_s, u"Night"_s, u"Dirty"_s, u"Glare"_s, u"Thermal"_s, u"Polarized"_s, u"Glitch"_s, u"Selected visor will apply full-screen during Race Mode."_s}},
        {u"telemetry_layout.resetOverlaysDialog"_s, {u"Reset Overlay Positions? 🎯"_s, u"This will move every overlay back to the default center (960, 540). Are you sure you want to continue?"_s, u"Cancel"_s, u"Confirm"_s}},
        {u"telemetry_layout.telemetryHelpDialog"_s, {u"Overlay Troubleshooting & Setup ℹ️"_s, u"OK"_s, u"🛠 iRacing Display Settings:"_s, u"🧼 Hide Windows Taskbar (Recommended):"_s, u"🥽 VR Support (Meta Quest via Link):"_s, u"🧱 Windows Firewall Settings (Important):"_s}},
        {u"telemetry_layout_2"_s, {u"[1] Select Widgets   [2] Place on Grid   [3] Lock Widgets 🔒   [4] Enter Race Mode in Car / Exit in Garage ✅"_s, u"Enter Race Mode 🏁"_s, u"No POV video loaded for this track."_s, u"Amber = You   |   Purple = In Pit   |   Red = Top 5   |   Pink = 6–10   |   Cyan = Everyone Else   |   # = Current Position"_s, u"Waiting for driver data..."_s, u"Describe yourself, your stream, or your brand."_s, u"VR Mode: OFF"_s, u"Unknown Track"_s, u"Real Life POV: Driving Line Reference"_s, u"LIVE TRACK POSITIONS"_s, u"SECTOR TRACKER"_s, u"Mouse passthrough is DISABLED. Gridhawk is controlling your screen."_s, u"Track Temp"_s, u"Air Temp"_s, u"Humidity"_s, u"Wind"_s, u"Skies"_s, u"Wetness"_s, u"Declared Wet"_s, u"SIMAGOTCHI"_s, u"Bored"_s, u"WAITING..."_s, u"TIRE WEAR - BETA"_s, u"iRacing BlackBox Overlay Mode"_s, u"HotKey Shift + X to toggle. When enabled, you’ll be able to interact with your iRacing Black Box UI through Gridhawk. Please disable this once you're finished to resume normal app interactions."_s, u"🔁 Fronts"_s, u"🔁 Rears"_s, u"🔁 All"_s, u"FRESH"_s}},
        {u"telemetry_race_1"_s, {u"Exit Race Mode ↩️"_s, u"NOT RACING"_s, u"BIO FOCUS"_s, u"Waiting for Race Data..."_s, u"N"_s, u"🥵 Run at least 4 valid laps..."_s, u"🛑 Throttle Released"_s, u"🚫 No Brake Applied"_s, u"LIVE FUEL - BETA"_s, u"LIVE THROTTLE"_s, u"LIVE BRAKE"_s, u"Lap times will show 'N/A' if not set yet or driver disconnected."_s, u"PROXIMITY ALERT"_s, u"TIRE HEAT - PIT"_s, u"LIVE DELTA"_s, u"G-FORCE ANALYZER"_s, u"Selected Visor (no vr support): Clear"_s, u"SPEED"_s, u"LEFT"_s, u"RIGHT"_s, u"AI CREW CHIEF (CORVIN)"_s, u"Crew Chief Disabled | Hot Key SHIFT+Z"_s, u"Laps Remaining: "_s, u"HELMET VISOR TYPE"_s, u"COLD"_s, u"LAT"_s, u"--"_s, u"LONG"_s, u"VERT"_s}},
        {u"telemetry_race_2"_s, {u"Exit Race Mode ↩️"_s, u"No POV video loaded for this track."_s, u"Amber = You   |   Purple = In Pit   |   Red = Top 5   |   Pink = 6–10   |   Cyan = Everyone Else   |   # = Current Position"_s, u"Waiting for driver data..."_s, u"Describe yourself, your stream, or your brand."_s, u"Unknown Track"_s, u"Real Life POV: Driving Line Reference"_s, u"LIVE TRACK POSITIONS"_s, u"SECTOR TRACKER"_s, u"Mouse passthrough is DISABLED. Gridhawk is controlling your screen."_s, u"Track Temp"_s, u"Air Temp"_s, u"Humidity"_s, u"Wind"_s, u"Skies"_s, u"Wetness"_s, u"Declared Wet"_s, u"SIMAGOTCHI"_s, u"Bored"_s, u"WAITING..."_s, u"TIRE WEAR - BETA"_s, u"iRacing BlackBox Overlay Mode"_s, u"HotKey Shift + X to toggle. When enabled, you’ll be able to interact with your iRacing Black Box UI through Gridhawk. Please disable this once you're finished to resume normal app interactions."_s, u"🔁 Fronts"_s, u"🔁 Rears"_s, u"🔁 All"_s, u"FRESH"_s}},
    };
    // Callers read this through value(), which copies only the list of the screen being checked.
    return texts;
}

// What is meant to be faint, or is not judged by its pixels, and why.
QList<SweepException> exceptions()
{
    // Each entry pairs a reason with a predicate over a drawn text item; the second argument is
    // unused by every predicate here. initTestCase hands the list to the ScreenSweep through
    // setExceptions. The flag entries climb the item's ancestors, so they match only texts inside
    // the flag status overlay. The same grey or the same emoji anywhere else gets no pass.
    return {
        {u"a placeholder is drawn faint until the user types"_s,
         [](QQuickItem* text, const QString&) { return text->inherits("QQuickPlaceholderText"); }},
        {u"a disabled control is drawn faint to say it cannot be used"_s,
         [](QQuickItem* text, const QString&) { return !text->isEnabled(); }},
        {u"a gap bar without a car says \"No car\" in white 38 %: an empty place, not information"_s,
         [](QQuickItem* text, const QString&) { return text->objectName() == u"gapText"_s && text->property("text").toString().contains(u"No car"_s); }},
        {u"with no flag out the flag light is grey 600: a light that is off"_s,
         [](QQuickItem* text, const QString&) {
             // Walks up the parent chain to the window's root: the text itself is tested first,
             // then each ancestor in turn.
             for (QQuickItem* i = text; i; i = i->parentItem()) {
                 // Inside the flag overlay only this exact colour is excused; any other colour of
                 // a text there is still judged.
                 if (i->objectName() == u"overlay_FlagStatus"_s)
                     return text->property("color").value<QColor>() == QColor(0x75, 0x75, 0x75);
             }
             // No ancestor carries the flag overlay's name, so the text is judged like any other.
             return false;
         }},
        {u"the flag light's 🚩 is a 10-pixel colour picture inside an overlay drawn 65 % opaque (10 % while a new flag blinks)"_s,
         [](QQuickItem* text, const QString&) {
             // An exact comparison: a text that holds the emoji together with other characters is
             // not excused.
             if (text->property("text").toString() != u"🚩"_s)
                 return false;
             // The same climb as above; here any text that is exactly the emoji and lies in the
             // flag overlay passes, whatever its colour.
             for (QQuickItem* i = text; i; i = i->parentItem()) {
                 if (i->objectName() == u"overlay_FlagStatus"_s)
                     return true;
             }
             return false;
         }},
    };
}

// A Popup is not itself an item: its contentItem sits inside a QQuickPopupItem, the frame that is
// drawn on the window. Climbing from the content to that frame gives the whole visible dialog,
// background and padding included, for checks and grabs. The result is null when the popup has no
// content item or none of its ancestors is such a frame.
QQuickItem* popupItemOf(QObject* popup)
{
    // contentItem is read as a property, so this works for any popup type without including its
    // class.
    auto* item = popup->property("contentItem").value<QQuickItem*>();
    while (item && !item->inherits("QQuickPopupItem"))
        item = item->parentItem();
    return item;
}

// Gives the name used in screen names and in fixedTexts keys. A named popup keeps its own name. An
// unnamed one takes the nearest named QObject ancestor plus "_popup". For example, the list of a
// box named "tonePicker" becomes "tonePicker_popup". When no ancestor has a name it falls back to
// "popup", so several such popups on one page would share a screen name.
QString popupName(QObject* popup)
{
    if (!popup->objectName().isEmpty())
        return popup->objectName();
    // A popup list of a combo box is named after its box.
    for (QObject* o = popup->parent(); o; o = o->parent()) {
        // Ancestors are tried nearest first, so an unnamed inner container is passed over in
        // favour of the first named one above it.
        if (!o->objectName().isEmpty())
            return o->objectName() + u"_popup"_s;
    }
    return u"popup"_s;
}

}  // namespace

// A loopback web server that only counts who asks it for something: a picture named in a user's
// text must never be fetched.
class CountingServer : public QObject {
public:
    // listen() with no port asks the system for a free port on the loopback address; port() reads
    // back the one given, or 0 if listening failed. The test checks for 0 before using it.
    CountingServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        // The loop drains every pending connection, since one newConnection signal may stand for
        // several. A request is counted as soon as its connection is accepted, before any byte is
        // read. A fetch that would only open a socket is therefore counted too. abort() drops the
        // connection at once, and deleteLater frees the socket after this handler returns.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++requests;
                socket->abort();
                socket->deleteLater();
            }
        });
    }
    // Valid only after a successful listen(); the test builds its planted picture address from
    // this.
    quint16 port() const { return m_server.serverPort(); }
    // Read by the test only after it has let the event loop run, so connections still queued have
    // been counted.
    int requests = 0;

private:
    QTcpServer m_server;
};

// Holds one engine, one window and one ScreenSweep for all test functions, plus every test double
// that initTestCase installs into global hooks and the platform registry. QtTest runs the slots in
// declaration order, and state carries from one to the next: the page on top, the signed-in user
// and the window size. That is why many tests first assert that the dashboard is on top, and end
// by popping, signing out and restoring 800 x 600.
class TestScreenSweep : public QObject {
    Q_OBJECT
private:
    // Becomes the process's current directory and holds the generated pictures and the HTML page;
    // it is removed when the test object is destroyed.
    QTemporaryDir m_dir;
    // Installed as the app clock in initTestCase: time moves only when a test calls advance().
    // Splash steps, stored timestamps and the overlay feed's frame pacing all follow it.
    ManualClock m_clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)};
    MemorySettingsStore m_settings;
    AppConfig m_config;
    // Built in initTestCase, after the clock it takes, and reset in cleanupTestCase before the
    // registry is cleared.
    std::unique_ptr<CloudFixture> m_cloud;
    FakeFileSelection m_files;
    FakeShareService m_share;
    FakeUrlLauncher m_launcher;
    FakeWindowManager m_windows;
    FakeDisplayService m_displays;
    FakeHotkeyService m_hotkeys;
    FakeAudioRecorder m_recorder;
    FakeCredentialStore m_credentials;
    FakeDeviceIdSource m_device{u"machine-a"_s};
    // The engine, window and sweep are released in cleanupTestCase in reverse order of creation:
    // the sweep holds the window, and the window's items come from the engine.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<ScreenSweep> m_sweep;
    // Faults gathered from many checks without stopping the test, so one run reports every
    // screen's problems together. verifyNoFailures empties it and fails once.
    QStringList m_failures;

    // The top of the Navigator's stack; null until startScreenTree has put the first page there.
    static QQuickItem* currentPage() { return Navigator::instance().currentPage(); }
    // The StackView's busy property is true while a transition runs; checking then would grab a
    // page that is half slid in.
    static bool navigating() { return Navigator::instance().stackView()->property("busy").toBool(); }
    // Waits until the depth has grown by exactly one, then until the transition has ended. A
    // failed QTRY inside this helper returns from the helper only, not from the calling test. That
    // is why telemetryPage checks currentTestFailed after such helpers.
    void push(const QString& url, const QVariantMap& properties = {})
    {
        const int depth = Navigator::instance().depth();
        Navigator::instance().push(QUrl(url), properties);
        QTRY_COMPARE(Navigator::instance().depth(), depth + 1);
        QTRY_VERIFY(!navigating());
    }
    // The mirror of push(): exactly one page fewer, then no transition running.
    void pop()
    {
        const int depth = Navigator::instance().depth();
        Navigator::instance().pop();
        QTRY_COMPARE(Navigator::instance().depth(), depth - 1);
        QTRY_VERIFY(!navigating());
    }

    // Looks the fixed texts up under the exact screen name and keeps every fault the check
    // returns; nothing fails here.
    void sweep(const QString& name, const QList<QQuickItem*>& roots)
    {
        m_failures << m_sweep->check(name, roots, fixedTexts().value(name));
    }
    // The page on top, then each of its dialogs and popup lists opened alone.
    void sweepPage(const QString& name, const QStringList& skipPopups = {})
    {
        // The page comes first, then its combo lists, then each popup among its QObject
        // descendants, each opened on its own. findChildren is recursive, so popups declared
        // anywhere inside the page are found. They are visited in the order it returns them. Each
        // popup is closed before the next is opened, so no screen shows two dialogs at once.
        QQuickItem* page = currentPage();
        QVERIFY(page);
        sweep(name, {page});
        sweepLists(name, page);
        const QList<QObject*> objects = page->findChildren<QObject*>();
        for (QObject* popup : objects) {
            // Tool tips appear only on hover and are left out here; sweepMenuOverItsTip covers the
            // one case where a tip and a menu meet.
            if (!popup->inherits("QQuickPopup") || popup->inherits("QQuickToolTip"))
                continue;
            // A dialog of a part that is never shown (the dashboard's hidden crew chief page)
            // cannot be opened by anyone.
            auto* parent = popup->property("parent").value<QQuickItem*>();
            // A Popup's parent property is the visual item it is placed against, which may differ
            // from its QObject parent used below.
            if (parent && !parent->isVisible())
                continue;
            // Dialogs are shown in the window's overlay: the part they belong to is the item
            // that holds them.
            auto* owner = qobject_cast<QQuickItem*>(popup->parent());
            if (owner && !owner->isVisible())
                continue;
            const QString popupId = popupName(popup);
            // Names given by the caller are left out. communityPages skips the comments dialog,
            // which needs openFor with an item and is swept separately.
            if (skipPopups.contains(popupId))
                continue;
            // The screen name joins page and popup, as in "dashboard.exitDialog", which is also
            // the fixedTexts key.
            sweepPopup(name + u"."_s + popupId, popup);
        }
    }
    // Opens the popup, then waits for opened, which turns true only once its enter transition has
    // finished. Its frame and its combo lists are checked. It is then closed, and the wait runs
    // until visible is false, after the exit transition. That way the next screen's grab does not
    // catch this dialog fading out.
    void sweepPopup(const QString& name, QObject* popup)
    {
        QMetaObject::invokeMethod(popup, "open");
        QTRY_VERIFY2(popup->property("opened").toBool(), qPrintable(name));
        QQuickItem* item = popupItemOf(popup);
        QVERIFY2(item, qPrintable(name));
        sweep(name, {item});
        sweepLists(name, item);
        QMetaObject::invokeMethod(popup, "close");
        QTRY_VERIFY2(!popup->property("visible").toBool(), qPrintable(name));
    }
    // What the rows of a box's list say: each entry's text as its model has it, in the wording of
    // the boxes that word their entries themselves.
    static QStringList rowTexts(QQuickItem* box)
    {
        // The text each row is expected to show. count and textAt come from the ComboBox itself,
        // so each row follows the box's own textRole. Two boxes word their rows differently.
        // tonePicker shows its entries in upper case: a model text of "calm" is expected as
        // "CALM". voicePicker shows each entry through the crew state's voiceLabel.
        QStringList texts;
        for (int i = 0; i < box->property("count").toInt(); ++i) {
            QString text;
            QMetaObject::invokeMethod(box, "textAt", Q_RETURN_ARG(QString, text), Q_ARG(int, i));
            if (box->objectName() == u"tonePicker"_s)
                text = text.toUpper();
            if (box->objectName() == u"voicePicker"_s) {
                // The crew state is read from the page on top, so this applies only while the crew
                // chief page is current.
                QObject* crew = currentPage()->property("crewState").value<QObject*>();
                // The same variable is passed in and receives the result: the model text goes in
                // and its label replaces it.
                QMetaObject::invokeMethod(crew, "voiceLabel", Q_RETURN_ARG(QString, text), Q_ARG(QString, text));
            }
            texts << text;
        }
        return texts;
    }
    // The popup list of every combo box shown under `root`, opened one at a time. Its rows must
    // show the entries exactly as written.
    void sweepLists(const QString& name, QQuickItem* root)
    {
        // A breadth-first walk of the visual tree under root. Children are queued before the type
        // check, so combo boxes nested anywhere are reached. isVisible is false under a hidden
        // ancestor, so those boxes are skipped. Each list is checked against the fixed texts under
        // its own name plus its rows. An unnamed box becomes "<screen>.list".
        QList<QQuickItem*> pending{root};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            pending << item->childItems();
            if (!item->inherits("QQuickComboBox") || !item->isVisible())
                continue;
            auto* list = item->property("popup").value<QObject*>();
            // The popup property of a ComboBox is its drop-down list, a Popup like any dialog.
            QVERIFY(list);
            const QString listName = name + u"."_s + (item->objectName().isEmpty() ? u"list"_s : item->objectName());
            QMetaObject::invokeMethod(list, "open");
            QTRY_VERIFY2(list->property("opened").toBool(), qPrintable(listName));
            const QStringList rows = rowTexts(item);
            // A list with no rows fails the test, since there would be nothing to compare its rows
            // with.
            QVERIFY2(!rows.isEmpty(), qPrintable(listName));
            // The drop-down's frame is checked alone, with fixed texts and row texts both required
            // on it.
            m_failures << m_sweep->check(listName, {popupItemOf(list)}, fixedTexts().value(listName) + rows);
            QMetaObject::invokeMethod(list, "close");
            QTRY_VERIFY2(!list->property("visible").toBool(), qPrintable(listName));
        }
    }
    // A signed-in user with a profile document.
    cloud::CloudUser signIn(const QString& email, const QString& first, const QString& last)
    {
        // Signs in, or signs up first when signing in throws CloudError for an unknown account, so
        // a second call with the same email reuses the account. The profile document users/<uid>
        // is then seeded with the names and an avatar file from the source tree.
        // headerButtonsStayPutWithAnyName relies on this, signing the same email in again with new
        // names.
        cloud::CloudUser user;
        try {
            user = m_cloud->signInAs(email);
        } catch (const cloud::CloudError&) {
            user = m_cloud->signUp(email);
        }
        // The u"" prefix turns the whole concatenated literal, source directory macro included,
        // into a UTF-16 literal that _s accepts.
        m_cloud->seed(u"users/"_s + user.uid, {{u"firstName"_s, first}, {u"lastName"_s, last},
                                               {u"avatar"_s, QUrl::fromLocalFile(u"" GRIDHAWK_SOURCE_DIR "/assets/avatar1.png"_s).toString()}});
        // Signed in again, so that the pages read the profile as it now is.
        m_cloud->signOut();
        // Returns the user of this fresh sign-in, not the first one.
        return m_cloud->signInAs(email);
    }
    QStringList pictures(int count, const QString& prefix)
    {
        // Makes count solid 320 x 200 pictures whose hue steps by 70 degrees from 20: picture 0
        // gets hue 20, picture 1 gets 90. Each is saved in the temp directory as <prefix><i>.png,
        // and these files are rewritten by the next call with the same prefix. Each is then stored
        // under <prefix>/<uid>/<clock ms>_<i>.jpg. This needs a signed-in user, since currentUser
        // is dereferenced.
        QStringList urls;
        for (int i = 0; i < count; ++i) {
            QImage image(320, 200, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((i * 70 + 20) % 360, 180, 200));
            const QString path = m_dir.filePath(u"%1%2.png"_s.arg(prefix).arg(i));
            image.save(path);
            urls << m_cloud->storePicture(u"%1/%2/%3_%4.jpg"_s.arg(prefix, m_cloud->auth().currentUser()->uid).arg(m_clock.nowMs()).arg(i), path);
        }
        return urls;
    }
    // An item of the signed-in user in `collection`. One stored past the access rules stands for
    // what the back end kept before its text limits: old documents are shown as they are.
    enum class Stored { ThroughTheRules, BeforeTheLimits };
    // Adds the user's id, a server timestamp and two pictures to the caller's data, then stores
    // it. ThroughTheRules stores through documents().add, and awaitTask waits for the new id.
    // BeforeTheLimits seeds the document directly under a fresh id, past the access rules.
    // longOutsideTextsStayInTheirBoxes uses that route for texts of 300-character words.
    QString addCommunityItem(const QString& collection, QVariantMap data, Stored stored = Stored::ThroughTheRules)
    {
        data.insert(u"userId"_s, m_cloud->auth().currentUser()->uid);
        data.insert(u"timestamp"_s, cloud::FieldValue::serverTimestamp());
        data.insert(u"imageUrls"_s, pictures(2, collection));
        // The clock moves a minute after the pictures are named and before the item is stored, so
        // later items and later picture paths get later times.
        m_clock.advance(60 * 1000);
        if (stored == Stored::ThroughTheRules)
            return awaitTask(m_cloud->documents().add(collection, data));
        // Id128 gives the UUID as 32 hex digits with no braces or hyphens.
        const QString id = QUuid::createUuid().toString(QUuid::Id128);
        m_cloud->seed(collection + u"/"_s + id, data);
        return id;
    }
    // An item of the visual tree by object name (items made by repeaters have no object parent).
    static QQuickItem* findItem(QQuickItem* root, const QString& name)
    {
        // Breadth-first over childItems, so the match nearest the root wins and hidden items are
        // searched as well; the result is null when nothing has the name.
        QList<QQuickItem*> pending{root};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            if (item->objectName() == name)
                return item;
            pending << item->childItems();
        }
        return nullptr;
    }
    // The open popup of the page on top with that object name.
    static QObject* popupOf(const QString& name)
    {
        // Searches the QObject tree of the page on top, recursively, for objects with this name.
        // The first that is a QQuickPopup is returned whether it is open or not, and a non-popup
        // with the same name is passed over.
        for (QObject* o : currentPage()->findChildren<QObject*>(name)) {
            if (o->inherits("QQuickPopup"))
                return o;
        }
        return nullptr;
    }
    // Waits for opened, which turns true only after the enter transition, so what follows sees the
    // dialog in place.
    static void openPopup(QObject* popup)
    {
        QMetaObject::invokeMethod(popup, "open");
        QTRY_VERIFY(popup->property("opened").toBool());
    }
    // Waits for visible to turn false, which comes after the exit transition, not merely for the
    // close call.
    static void closePopup(QObject* popup)
    {
        QMetaObject::invokeMethod(popup, "close");
        QTRY_VERIFY(!popup->property("visible").toBool());
    }
    // How many lines of its font a multi-line field shows: its own box, or the scrolling area it
    // lies in.
    static double visibleLines(QQuickItem* field)
    {
        // The usable height is divided by the font's line spacing. For example, a 100-pixel field
        // with 8 pixels of padding above and below and a 21-pixel line spacing gives 84 / 21 = 4.0
        // lines.
        qreal height = field->height();
        // A field that is a scrolling area's content: field, its content item, its flickable.
        QQuickItem* area = field->parentItem() && field->parentItem()->parentItem() ? field->parentItem()->parentItem()->parentItem() : nullptr;
        // In a scrolling area the field may grow past its viewport, so the area's height is what
        // the user sees; the padding subtracted is still the field's own.
        if (area && area->inherits("QQuickScrollView"))
            height = area->height();
        height -= field->property("topPadding").toReal() + field->property("bottomPadding").toReal();
        return height / QFontMetricsF(field->property("font").value<QFont>()).lineSpacing();
    }
    // A dialog's field (or column) spans the dialog's content area: it neither runs past the
    // dialog's edge nor leaves part of it empty.
    void checkFillsDialog(const QString& dialogName, const QString& childName)
    {
        // Opens the named dialog of the page on top and compares the child's left and right edges
        // in scene coordinates with those of the dialog's content item. Each edge must match
        // within one pixel. Only the horizontal span is judged. The child is found anywhere in the
        // dialog's QObject tree.
        QObject* dialog = popupOf(dialogName);
        QVERIFY2(dialog, qPrintable(dialogName));
        openPopup(dialog);
        auto* content = dialog->property("contentItem").value<QQuickItem*>();
        auto* child = dialog->findChild<QQuickItem*>(childName);
        QVERIFY2(child, qPrintable(childName));
        const QRectF area = content->mapRectToScene(QRectF(0, 0, content->width(), content->height()));
        const QRectF box = child->mapRectToScene(QRectF(0, 0, child->width(), child->height()));
        QVERIFY2(qAbs(box.left() - area.left()) <= 1 && qAbs(box.right() - area.right()) <= 1,
                 qPrintable(u"%1 in %2: %3..%4, content %5..%6"_s.arg(childName, dialogName).arg(box.left()).arg(box.right())
                                .arg(area.left()).arg(area.right())));
        closePopup(dialog);
    }
    // Multi-line fields are as many lines high as they are meant to be.
    void checkLines(const QString& dialogName, const QString& fieldName, int lines)
    {
        // Opens the dialog, measures the field with visibleLines and closes it again.
        QObject* dialog = popupOf(dialogName);
        QVERIFY2(dialog, qPrintable(dialogName));
        openPopup(dialog);
        auto* field = dialog->findChild<QQuickItem*>(fieldName);
        QVERIFY2(field, qPrintable(fieldName));
        const double shown = visibleLines(field);
        // The window is [lines - 0.05, lines + 0.5). With 4 lines, 3.95 and 4.49 pass, while 3.9
        // or 4.5 fail: a hair short is tolerated, half a line too many is not.
        QVERIFY2(shown >= lines - 0.05 && shown < lines + 0.5,
                 qPrintable(u"%1 in %2 shows %3 lines, not %4"_s.arg(fieldName, dialogName).arg(shown, 0, 'f', 2).arg(lines)));
        closePopup(dialog);
    }
    // Every overlay shown and dragged side by side, as many at a time as the display holds: the
    // sets of overlays that fit on it together.
    void layOutOverlays(QObject* layout, const QStringList& keys, QList<QStringList>& sets)
    {
        // Every overlay is made visible first. Snapping is toggled only when it is on, since
        // toggleSnapping flips it. The overlays are then placed left to right in rows with a
        // 4-pixel gap, and a new set starts at (0, 0) when the next row would run past the bottom.
        for (const QString& key : keys)
            QMetaObject::invokeMethod(layout, "setOverlayVisible", Q_ARG(QString, key), Q_ARG(bool, true));
        if (layout->property("snappingEnabled").toBool())
            QMetaObject::invokeMethod(layout, "toggleSnapping");
        // The list starts with one empty set that the first overlays fill.
        sets = {{}};
        // Example, in an area 1920 wide: overlays of widths 500, 600 and 900 go to x = 0 and 504.
        // The third would end at 1108 + 900 = 2008, past 1920, so it wraps to x = 0 on the next
        // row, lowered by the tallest overlay so far plus 4.
        qreal x = 0, y = 0, rowHeight = 0;
        for (const QString& key : keys) {
            QQuickItem* overlay = findItem(currentPage(), u"overlay_"_s + key);
            QVERIFY2(overlay, qPrintable(key));
            // An overlay may report width 0 until it has been built; waiting here also fails
            // clearly for one that never lays out.
            QTRY_VERIFY2(overlay->width() > 0, qPrintable(key));
            // The overlays' common parent is the area they are dragged within.
            const QSizeF area = overlay->parentItem()->size();
            if (x + overlay->width() > area.width()) {
                x = 0;
                y += rowHeight;
                rowHeight = 0;
            }
            // The row would run past the area's bottom: the overlays placed so far form one set,
            // and the rest start a new one from the top-left corner.
            if (y + overlay->height() > area.height()) {
                sets.append(QStringList{});
                x = y = rowHeight = 0;
            }
            // Moved the way a user drag moves it: dragUpdate takes the offset from where the
            // overlay now is, and dragEnd finishes the drag.
            QMetaObject::invokeMethod(layout, "dragUpdate", Q_ARG(QString, key), Q_ARG(double, x - overlay->x()), Q_ARG(double, y - overlay->y()));
            QMetaObject::invokeMethod(layout, "dragEnd", Q_ARG(QString, key));
            sets.last() << key;
            x += overlay->width() + 4;
            // The row's height is the tallest overlay in it plus the gap, so the next row clears
            // all of them.
            rowHeight = std::max(rowHeight, overlay->height() + 4);
        }
    }
    // The visor buttons show only while the selector is open: it is opened alone on the page.
    void sweepVisorButtons(QObject* layout, const QStringList& keys)
    {
        // Every overlay but the visor selector is hidden. Its toggle is clicked by emitting
        // clicked, with no pointer involved, and the test waits until a visor button shows. That
        // screen is checked, then the toggle is clicked again and the test waits until the buttons
        // are hidden. The other overlays stay hidden; telemetryPage sets visibility again for each
        // set afterwards.
        for (const QString& key : keys)
            QMetaObject::invokeMethod(layout, "setOverlayVisible", Q_ARG(QString, key), Q_ARG(bool, key == u"VisorSelector"_s));
        QQuickItem* visor = findItem(currentPage(), u"overlay_VisorSelector"_s);
        QVERIFY(visor);
        QQuickItem* toggle = findItem(visor, u"visorToggle"_s);
        QVERIFY(toggle);
        QMetaObject::invokeMethod(toggle, "clicked");
        QQuickItem* polarized = findItem(visor, u"visor_polarized"_s);
        QVERIFY(polarized);
        QTRY_VERIFY(polarized->isVisible());
        sweep(u"telemetry_visor_buttons"_s, {currentPage()});
        QMetaObject::invokeMethod(toggle, "clicked");
        QTRY_VERIFY(!polarized->isVisible());
    }
    // The overlay menu opened from its button with the pointer still on the button: the button's
    // tip must not be left lying under the menu.
    void sweepMenuOverItsTip()
    {
        // The pointer is put on the menu's button and the test waits until the button reports
        // hovered, so its tip may be up when the menu opens. The check covers the whole layer that
        // holds the popups, so a tip left under the menu counts as a control covered by another.
        // The pointer is then moved two pixels in from the bottom-right corner, off the button.
        QObject* menu = popupOf(u"overlayVisibilityMenu"_s);
        QVERIFY(menu);
        // The menu hangs from its button.
        auto* button = menu->property("parent").value<QQuickItem*>();
        QVERIFY(button);
        const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        QTest::mouseMove(m_window.get(), centre);
        QTRY_VERIFY(button->property("hovered").toBool());
        openPopup(menu);
        // The popup frame's parent is the window's overlay layer, which holds every open popup,
        // tips included.
        QQuickItem* overlay = popupItemOf(menu)->parentItem();
        sweep(u"telemetry_layout.overlayMenuHovered"_s, {overlay});
        closePopup(menu);
        QTest::mouseMove(m_window.get(), QPoint(m_window->width() - 2, m_window->height() - 2));
        // The button's tip fades out before the page is looked at again.
        QTRY_VERIFY2(shownPopups().isEmpty(), qPrintable(shownPopups().join(u", "_s)));
    }
    // Names of the popups drawn in the window now (tips, menus, dialogs), fading ones included.
    QStringList shownPopups() const
    {
        // A depth-first walk from the window's content item over every item. Popup frames that are
        // visible with any opacity above zero count, so a tip still fading out is listed. Each
        // entry is the class name and the object name, for the failure message.
        QStringList shown;
        std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
            if (item->inherits("QQuickPopupItem") && item->isVisible() && item->opacity() > 0)
                shown << QString::fromLatin1(item->metaObject()->className()) + u' ' + item->objectName();
            for (QQuickItem* child : item->childItems())
                visit(child);
        };
        visit(m_window->contentItem());
        return shown;
    }

    // The community card whose author is `author`.
    static QQuickItem* cardOf(const QString& author)
    {
        // Searches breadth-first for an item named authorName whose text equals the author
        // exactly, then climbs from it. The first ancestor with a descriptionButton somewhere
        // beneath it is returned: the smallest item holding both, taken as the card. Null is
        // returned while the list has not loaded, which is why callers wait on it with QTRY.
        QList<QQuickItem*> pending{currentPage()};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            pending << item->childItems();
            if (item->objectName() != u"authorName"_s || item->property("text").toString() != author)
                continue;
            for (QQuickItem* up = item; up; up = up->parentItem()) {
                if (findItem(up, u"descriptionButton"_s))
                    return up;
            }
        }
        return nullptr;
    }
    // The app's own notification bar (showGlobalSnackbar), once it has been made.
    static QQuickItem* appBar()
    {
        // Null until showGlobalSnackbar has made the bar; other bars in the registry are passed
        // over by name.
        for (QQuickItem* bar : NotificationBars::instance().bars()) {
            if (bar->objectName() == u"globalSnackbar"_s)
                return bar;
        }
        return nullptr;
    }

    void verifyNoFailures()
    {
        // exchange empties the list before verifying, so the faults of a failing test function do
        // not carry into the next one.
        const QStringList failures = std::exchange(m_failures, {});
        // QtTest cuts long messages: each fault on a line of its own first.
        for (const QString& failure : failures)
            qWarning().noquote() << failure;
        // QVERIFY2 fails once with every fault joined; the warnings above already gave each on its
        // own line.
        QVERIFY2(failures.isEmpty(), qPrintable(u"\n"_s + failures.join(u'\n')));
    }

private Q_SLOTS:
    // Sets every global hook and configuration value before the first QML type is registered and
    // before the root is built, so pages see them from their first binding. The temp directory
    // becomes the current directory, so relative files land inside it. The locale is set to United
    // States English before any page formats a number or a date.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        setAssetsDir(u"" GRIDHAWK_BINARY_DIR "/data/app_assets"_s);
        setSettingsStore(&m_settings);
        setAppConfig(&m_config);
        setAppClock(&m_clock);
        // The dashboard keys below give the dashboard texts and links fixed values, so each run
        // draws the same screen.
        m_config.set(u"site.supportEmail"_s, u"support@example.com"_s);
        m_config.set(u"dashboard.partnerLine"_s, u"Proud partners: Apex Rigs & Slipstream Sim"_s);
        m_config.set(u"dashboard.testimonial"_s, u"“The overlays are clean and my frame rate did not move.” — a league driver"_s);
        m_config.set(u"dashboard.footer"_s, u"Gridhawk is an independent companion app."_s);
        m_config.set(u"dashboard.discordHandle"_s, u"gridhawk"_s);
        // Five link keys, each set to an address that ends in its own key name.
        for (const char* key : {"websiteUrl", "facebookUrl", "instagramUrl", "discordUrl", "simulatorUrl"})
            m_config.set(u"dashboard."_s + QLatin1String(key), u"https://example.com/"_s + QLatin1String(key));
        m_config.set(u"community.defaultAvatarUrl"_s, QUrl::fromLocalFile(u"" GRIDHAWK_SOURCE_DIR "/assets/avatar1.png"_s).toString());
        setCredentialStore(&m_credentials);
        setDeviceIdSource(&m_device);
        registerAllQmlTypes();

        // Built on the manual clock, after the hooks and before any sign-in.
        m_cloud = std::make_unique<CloudFixture>(&m_clock);
        auto& registry = PlatformRegistry::instance();
        registry.registerService(QString::fromLatin1(service::kFileSelection), &m_files);
        registry.registerService(QString::fromLatin1(service::kShare), &m_share);
        registry.registerService(QString::fromLatin1(service::kUrlLauncher), &m_launcher);
        registry.registerService(QString::fromLatin1(service::kWindowManager), &m_windows);
        registry.registerService(QString::fromLatin1(service::kDisplays), &m_displays);
        registry.registerService(QString::fromLatin1(service::kHotkeys), &m_hotkeys);
        // The device names the audio recorder double reports; they are filled in before the
        // service is registered.
        m_recorder.devices = {u"Yeti Stereo Microphone"_s, u"Headset Microphone (Arctis 7 Chat)"_s, u"Mic & Line In (USB Audio)"_s};
        registry.registerService(QString::fromLatin1(service::kAudioRecording), &m_recorder);

        // The program's root on the program's window size, as start-up builds it.
        m_engine = std::make_unique<QQmlEngine>();
        // The style, its colours and fonts as the program sets them up before its first control.
        applyAppTheme(*m_engine);
        // The window starts at 800 x 600, the program's start size, on black. An area no item
        // paints shows as black in the grabs.
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(800, 600);
        m_window->setColor(Qt::black);
        // The root and its first page are built into the window as start-up does; the splash is
        // the first page that splashAndDashboard finds on top.
        startScreenTree(*m_engine, *m_window);
        m_window->show();
        // grabWindow needs a window that has been exposed and rendered, so nothing is checked
        // before this.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Pictures of every checked screen go under the build directory; the path is printed
        // below.
        m_sweep = std::make_unique<ScreenSweep>(*m_window, u"" GRIDHAWK_BINARY_DIR "/screen_sweep"_s);
        m_sweep->setExceptions(exceptions());
        qInfo().noquote() << "screenshots in" << m_sweep->screenshotDir();
    }

    // Releases things in reverse order of setup. The Navigator is a singleton that outlives the
    // window, so it is detached from the stack. Global hooks are cleared before the member test
    // doubles they point at are destroyed.
    void cleanupTestCase()
    {
        m_sweep.reset();
        m_window.reset();
        m_engine.reset();
        Navigator::instance().attach(nullptr);
        m_cloud.reset();
        PlatformRegistry::instance().clear();
        setAppClock(nullptr);
        setAppConfig(nullptr);
        setSettingsStore(nullptr);
        setCredentialStore(nullptr);
        setDeviceIdSource(nullptr);
    }

    // The splash's steps, then the dashboard it hands over to, signed out.
    void splashAndDashboard()
    {
        // The first test to run. The splash is checked while it is still on top, since it leaves
        // once the clock passes its steps. The clock then moves 3,200 ms, in four 800 ms steps.
        // The dashboard is swept, with all its dialogs, signed out.
        QTRY_VERIFY(currentPage());
        QCOMPARE(currentPage()->objectName(), u"splashPage"_s);
        sweep(u"splash"_s, {currentPage()});
        for (int i = 0; i < 4; ++i)
            m_clock.advance(800);
        QTRY_COMPARE(currentPage()->objectName(), u"dashboardPage"_s);
        QTRY_VERIFY(!navigating());
        sweepPage(u"dashboard"_s);
        verifyNoFailures();
    }

    // The veil behind a dialog darkens the page: every corner of the window, where no dialog
    // lies, is no lighter once the exit dialog is open, and stays dark.
    void dialogVeilDarkensThePage()
    {
        // The four points lie two pixels in from each corner of the window, where no dialog is
        // drawn.
        QCOMPARE(currentPage()->objectName(), u"dashboardPage"_s);
        m_sweep->settle({currentPage()});
        const QList<QPoint> corners{{2, 2}, {m_window->width() - 3, 2}, {2, m_window->height() - 3},
                                    {m_window->width() - 3, m_window->height() - 3}};
        // The page is grabbed before the dialog opens, after the sweep has let it settle.
        const QImage before = m_window->grabWindow();
        QObject* exit = popupOf(u"exitDialog"_s);
        QVERIFY(exit);
        openPopup(exit);
        m_sweep->settle({popupItemOf(exit)});
        const QImage veiled = m_window->grabWindow();
        closePopup(exit);
        // Only the veiled grab is saved; it was taken before the dialog closed.
        veiled.save(m_sweep->screenshotDir() + u"/dialog_veil.png"_s);
        for (const QPoint& corner : corners) {
            const QRgb under = before.pixel(corner);
            const QRgb over = veiled.pixel(corner);
            // Each corner may grow no lighter, and must end up darker than 0.2. For example, a
            // corner at 0.05 before may be at most 0.06 afterwards. A white corner must drop below
            // 0.2.
            QVERIFY2(luminance(over) <= luminance(under) + 0.01 && luminance(over) < 0.2,
                     qPrintable(u"at (%1, %2) the page goes from %3 to %4 under the veil"_s.arg(corner.x()).arg(corner.y())
                                    .arg(QColor(under).name(), QColor(over).name())));
        }
    }

    // A feature card's picture keeps inside the card's rounded corners: at each corner, just
    // inside the card's box and outside its rounded edge, the window shows what it shows with the
    // picture hidden.
    void featureCardCorners_data()
    {
        // Each row names a feature card by its object name on the dashboard.
        QTest::addColumn<QString>("card");
        QTest::newRow("crew chief") << u"crewChiefCard"_s;
        QTest::newRow("telemetry") << u"telemetryCard"_s;
        QTest::newRow("paint shop") << u"paintShopCard"_s;
    }
    void featureCardCorners()
    {
        // The window is widened to 1600 x 900 so every card is on it. The scope guard puts back
        // 800 x 600 even when a check returns early. The test waits for the card's picture to have
        // status 1, marked ready, before grabbing.
        QFETCH(QString, card);
        QCOMPARE(currentPage()->objectName(), u"dashboardPage"_s);
        // Wide enough for the cards to be on the window.
        m_window->resize(1600, 900);
        auto restore = qScopeGuard([this] { m_window->resize(800, 600); });
        QTRY_COMPARE(m_window->contentItem()->width(), 1600.0);
        QQuickItem* item = findItem(currentPage(), card);
        QVERIFY(item);
        QQuickItem* picture = findItem(item, u"cardPicture"_s);
        QVERIFY(picture);
        m_sweep->settle({currentPage()});
        QTRY_COMPARE(picture->property("status").toInt(), 1);  // ready
        // QRect's right and bottom are the last pixels inside the box, so each point below lies
        // one pixel in from both edges of its corner.
        const QRect box = sceneRect(item);
        const QList<QPoint> corners{box.topLeft() + QPoint(1, 1), box.topRight() + QPoint(-1, 1),
                                    box.bottomLeft() + QPoint(1, -1), box.bottomRight() + QPoint(-1, -1)};
        const QImage shown = m_window->grabWindow();
        for (const QPoint& corner : corners)
            QVERIFY2(shown.rect().contains(corner), qPrintable(u"%1 lies off the window at %2, %3"_s.arg(card).arg(corner.x()).arg(corner.y())));
        // Two grabs, one with the picture shown and one with it hidden, are compared at the same
        // points; the picture is shown again at once.
        picture->setVisible(false);
        const QImage hidden = m_window->grabWindow();
        picture->setVisible(true);
        shown.copy(box.adjusted(-4, -4, 4, 4)).save(m_sweep->screenshotDir() + u"/card_corners_%1.png"_s.arg(card));
        for (const QPoint& corner : corners) {
            const QColor a = shown.pixelColor(corner);
            const QColor b = hidden.pixelColor(corner);
            // Distance is the sum of the three channel differences. For example, (30, 30, 30)
            // against (28, 31, 33) gives 2 + 1 + 3 = 6, which just passes.
            const int distance = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            QVERIFY2(distance <= 6, qPrintable(u"%1 at (%2, %3): %4 with the picture, %5 without"_s.arg(card).arg(corner.x())
                                                   .arg(corner.y()).arg(a.name(), b.name())));
        }
    }

    // The dashboard's header with long names at the start size: the name gives way, no control
    // lies over another.
    void dashboardWithLongNames_data()
    {
        // The tags count "first last" with its space. For the first row that is 20 + 1 + 8 = 29;
        // for the second, 32 + 1 + 22 = 55.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("29 characters") << u"Maximilian-Alexander"_s << u"Hartmann"_s;
        QTest::newRow("55 characters") << u"Bartholomew-Maximilian Alexander"_s << u"Featherstonehaugh-Smit"_s;
    }
    void dashboardWithLongNames()
    {
        // The screen is named by that count, as in dashboard_name_29. No fixed texts are listed
        // under it, so only placement, legibility and overlap are judged. The test ends signed
        // out.
        QFETCH(QString, first);
        QFETCH(QString, last);
        QCOMPARE(currentPage()->objectName(), u"dashboardPage"_s);
        signIn(u"long.name@example.com"_s, first, last);
        auto* label = currentPage()->findChild<QQuickItem*>(u"accountLabel"_s);
        QVERIFY(label);
        QTRY_COMPARE(label->property("text").toString(), first + u" "_s + last);
        sweep(u"dashboard_name_%1"_s.arg((first + u" "_s + last).size()), {currentPage()});
        m_cloud->signOut();
        verifyNoFailures();
    }

    void accountPage()
    {
        // Signed out, the page opens on the form swept as account_sign_up, with its dialogs;
        // toggleMode switches to the other form, of which only the page is checked. After signing
        // in, the test waits for the profile to load before sweeping the profile view and its
        // dialogs. Then the two dialog fields must span their dialogs.
        push(u"qrc:/qml/account/AccountPage.qml"_s);
        auto* state = currentPage()->property("accountState").value<AccountPageState*>();
        QVERIFY(state);
        sweepPage(u"account_sign_up"_s);
        state->toggleMode();
        sweep(u"account_sign_in"_s, {currentPage()});
        signIn(u"ada@example.com"_s, u"Ada"_s, u"Racer"_s);
        QTRY_VERIFY(state->profileLoaded());
        sweepPage(u"account_profile"_s);
        checkFillsDialog(u"passwordDialog"_s, u"newPasswordField"_s);
        checkFillsDialog(u"resetDialog"_s, u"resetEmailField"_s);
        m_cloud->signOut();
        pop();
        verifyNoFailures();
    }

    // The telemetry page with every overlay shown, laid out and in race mode, with its dialogs,
    // menus and the promo editor.
    void telemetryPage()
    {
        // The page lays the window over the whole display (full screen on one display).
        m_window->resize(m_window->screen()->size());
        // The state is owned by the window, not by the page. The page is given autoOpen false, and
        // this test never calls open() on the state, unlike the hostile feed test. The window was
        // first made as large as the screen.
        auto* state = new TelemetryPageState(isolatedTelemetryConfig(), m_window.get());
        push(u"qrc:/qml/telemetry/TelemetryPage.qml"_s, {{u"pageState"_s, QVariant::fromValue<QObject*>(state)}, {u"autoOpen"_s, false}});
        QObject* layout = currentPage()->property("layout").value<QObject*>();
        QVERIFY(layout);
        // menuKeys are the overlay keys; each overlay item is named "overlay_" plus its key.
        const QStringList keys = layout->property("menuKeys").toStringList();
        // The overlays laid out side by side as a user drags them, as many at a time as the
        // display holds; every overlay is looked at in one of these sets, in both modes.
        QList<QStringList> sets;
        layOutOverlays(layout, keys, sets);
        // A failed check inside layOutOverlays returned from that helper only; this stops the test
        // there.
        if (QTest::currentTestFailed())
            return;
        checkLines(u"promoEditorDialog"_s, u"promoDescriptionField"_s, 3);
        // The editor as it is once the user has typed the links: each field still says its network.
        QObject* promoEditor = popupOf(u"promoEditorDialog"_s)->property("editor").value<QObject*>();
        QVERIFY(promoEditor);
        for (const char* network : {"youtube", "twitch", "facebook", "instagram", "discord"})
            promoEditor->setProperty(network, u"https://example.com/%1/gridhawk"_s.arg(QLatin1String(network)));
        // The menu and visor screens are checked before the sets; the loop below sets every
        // overlay's visibility again.
        sweepMenuOverItsTip();
        sweepVisorButtons(layout, keys);
        // For each set, only its overlays are shown and the set is checked in layout mode, then in
        // race mode. Set 1 in layout mode goes through sweepPage, so the page's dialogs and menus
        // are opened once. The other sets check the page alone. Names run telemetry_layout_2,
        // telemetry_race_1 and so on, matching the keys in fixedTexts.
        for (qsizetype i = 0; i < sets.size(); ++i) {
            for (const QString& key : keys)
                QMetaObject::invokeMethod(layout, "setOverlayVisible", Q_ARG(QString, key), Q_ARG(bool, sets.at(i).contains(key)));
            const QString suffix = QString::number(i + 1);
            state->setProperty("raceMode", false);
            if (i == 0)
                sweepPage(u"telemetry_layout"_s);
            else
                sweep(u"telemetry_layout_"_s + suffix, {currentPage()});
            state->setProperty("raceMode", true);
            sweep(u"telemetry_race_"_s + suffix, {currentPage()});
        }
        // Back in layout mode and at the start size, so the next test finds the dashboard as it
        // expects.
        state->setProperty("raceMode", false);
        pop();
        m_window->resize(800, 600);
        verifyNoFailures();
    }
    // A hostile sender on the overlay feed: numbers far beyond any car's, names of 2,000
    // characters and unbroken words of 300, and a location service answering a 400-character
    // city. Every overlay keeps the size it has with a real race's values, and every text stays
    // in its overlay and its boxes.
    void telemetryPageWithHugeValuesAndLongTexts()
    {
        // The location server answers with a JSON reply whose city is 400 letters long. The state
        // is given its base address, so the page's location lookup goes there.
        const QString city = u"C"_s.repeated(400);
        GeolocationFixtureServer location;
        QVERIFY(location.listen());
        location.setReply(200, u"{\"city\":\"%1\",\"region\":\"Georgia\",\"country\":\"US\"}"_s.arg(city).toUtf8());
        m_window->resize(m_window->screen()->size());
        auto* state = new TelemetryPageState(isolatedTelemetryConfig(location.baseUrl().toString()), m_window.get());
        push(u"qrc:/qml/telemetry/TelemetryPage.qml"_s, {{u"pageState"_s, QVariant::fromValue<QObject*>(state)}, {u"autoOpen"_s, false}});
        QObject* layout = currentPage()->property("layout").value<QObject*>();
        QVERIFY(layout);
        const QStringList keys = layout->property("menuKeys").toStringList();
        // The state is opened and the test waits until it reports mounted, before any datagram is
        // fed to it.
        state->open();
        QTRY_VERIFY(state->property("mounted").toBool());
        const auto driver = [](const QString& name, const QString& car, int position, const QString& lap, const QString& licence,
                               const QString& rating) {
            // Builds one driver group as a pipe-separated string. arg() with one number fills
            // every %3 and the three-string arg() fills every %4, so the lap and position each
            // appear twice. For example, a driver "Driver 2" at position 2 with lap "92.5",
            // licence "B" and rating "2250" gives "Driver
            // 2|<car>|2|92.5|B|3.12|2250|92.5|0.2|false".
            return u"%1|%2|%3|%4|%5|3.12|%6|%4|0.%3|false"_s.arg(name, car).arg(position).arg(lap, licence, rating);
        };
        // A real race's values: what every overlay is sized by.
        OverlayRecordBuilder ordinary;
        // Field 0 keeps 120 in every record except the one below that is meant to be dropped.
        ordinary.set(0, u"120"_s);
        for (int i = 1; i <= 3; ++i)
            ordinary.addDriverGroup(driver(i == 1 ? u"Sam Rivera"_s : u"Driver %1"_s.arg(i), u"BMW M4 GT3"_s, i, u"92.5"_s, u"B"_s, u"2250"_s));
        // The screen follows at most once a display frame: the clock is moved past one after each.
        const auto send = [&](const QByteArray& datagram) {
            // Each datagram is followed by 100 ms on the manual clock, so the next one is not held
            // back by the frame pacing.
            state->handleOverlayDatagram(datagram);
            m_clock.advance(100);
        };
        // The overlays are laid out with ordinary values on screen, and each overlay's size is
        // kept as the baseline it must not outgrow.
        send(ordinary.build());
        QList<QStringList> sets;
        layOutOverlays(layout, keys, sets);
        if (QTest::currentTestFailed())
            return;
        m_sweep->settle({currentPage()});
        QHash<QString, QSizeF> sizes;
        for (const QString& key : keys)
            sizes.insert(key, findItem(currentPage(), u"overlay_"_s + key)->size());

        const QString name = u"N"_s.repeated(2000);
        const QString word = u"W"_s.repeated(300);
        // A speed no car drives drops its record; the next one brings every other value.
        send(OverlayRecordBuilder(ordinary).set(0, u"5000000000"_s).set(1, u"99999999999"_s).build());
        // Field 0 keeps the ordinary 120. The other fields get numbers near the double's limit, 11
        // nines, a negative 1, and the 300-character word where text goes.
        OverlayRecordBuilder hostile;
        hostile.set(0, u"120"_s).set(1, u"99999999999"_s).set(2, u"G"_s.repeated(50)).set(3, u"1e308"_s).set(4, word)
            .set(5, u"1e300"_s).set(6, u"-1e300"_s).set(7, u"99999999999"_s).set(8, u"1e20"_s).set(12, word).set(13, word)
            .set(14, word).set(20, u"1e300"_s).set(21, u"99999999999"_s).set(22, word + u"/"_s + word).set(23, name)
            .set(24, u"1e20"_s).set(34, u"1e300"_s).set(35, u"-1e300"_s).set(36, u"1e300"_s).set(45, u"-1"_s);
        for (int field : {16, 17, 18, 19, 37, 38, 39, 40, 41, 43, 46, 47, 48, 49, 50, 51})
            hostile.set(field, u"1e300"_s);
        // Three drivers with 2,000-character names; the second and third get a digit appended,
        // making them distinct. Their car, licence and rating are all the long word.
        hostile.addDriverGroup(driver(name, word, 1, u"1e20"_s, word, word));
        for (int i = 2; i <= 3; ++i)
            hostile.addDriverGroup(driver(name + QString::number(i), word, i, u"1e20"_s, word, word));
        send(hostile.build());
        // Waits up to 10 seconds for the location text to hold the city's first 100 letters, so a
        // display that cuts the city short still counts as loaded.
        QTRY_VERIFY_WITH_TIMEOUT(state->property("locationText").toString().contains(city.left(100)), 10000);
        m_sweep->settle({currentPage()});
        // Growth past one pixel in either direction is a fault; a smaller overlay is allowed.
        for (const QString& key : keys) {
            const QSizeF now = findItem(currentPage(), u"overlay_"_s + key)->size();
            if (now.width() > sizes.value(key).width() + 1 || now.height() > sizes.value(key).height() + 1)
                m_failures << u"overlay %1 grew from %2 x %3 to %4 x %5"_s.arg(key).arg(sizes.value(key).width()).arg(sizes.value(key).height())
                                  .arg(now.width()).arg(now.height());
        }
        // Every set in both modes again, now with the hostile values, and checked with no fixed
        // texts.
        for (qsizetype i = 0; i < sets.size(); ++i) {
            for (const QString& key : keys)
                QMetaObject::invokeMethod(layout, "setOverlayVisible", Q_ARG(QString, key), Q_ARG(bool, sets.at(i).contains(key)));
            state->setProperty("raceMode", false);
            m_failures << m_sweep->check(u"telemetry_huge_layout_%1"_s.arg(i + 1), {currentPage()});
            state->setProperty("raceMode", true);
            m_failures << m_sweep->check(u"telemetry_huge_race_%1"_s.arg(i + 1), {currentPage()});
        }
        state->setProperty("raceMode", false);
        // The state is closed before the page is popped, matching the open() above.
        state->close();
        pop();
        m_window->resize(800, 600);
        verifyNoFailures();
    }

    // While a voice command runs, the spinner on the overlay's talk control is the only sign of
    // it, as the one on the crew chief page's Talk button is there: each must be plain on its
    // button, in contrast as a control's part is meant to be (3:1), not merely another shade.
    void crewChiefTalkSpinner_data()
    {
        // The button colour each spinner is measured against is given here, not read from the
        // screen.
        QTest::addColumn<QString>("where");
        QTest::addColumn<QColor>("button");
        QTest::newRow("overlay") << u"overlay"_s << QColor(0x44, 0x8A, 0xFF);
        QTest::newRow("crew chief page") << u"page"_s << QColor(0x61, 0x61, 0x61);
    }
    void crewChiefTalkSpinner()
    {
        // For the overlay row, only the crew chief overlay is shown, dragged to (40, 40) so it
        // lies on the 800 x 600 window. Busy is the app-wide voice command flag. For the page row,
        // the crew state is held in a QPointer, so setBusy does nothing once the state is gone.
        // Otherwise it sets isListening and asks the state to update the screen.
        QFETCH(QString, where);
        QFETCH(QColor, button);
        QQuickItem* spinner = nullptr;
        std::function<void(bool)> setBusy;
        if (where == u"overlay"_s) {
            auto* state = new TelemetryPageState(isolatedTelemetryConfig(), m_window.get());
            push(u"qrc:/qml/telemetry/TelemetryPage.qml"_s, {{u"pageState"_s, QVariant::fromValue<QObject*>(state)}, {u"autoOpen"_s, false}});
            QObject* layout = currentPage()->property("layout").value<QObject*>();
            QVERIFY(layout);
            for (const QString& key : layout->property("menuKeys").toStringList())
                QMetaObject::invokeMethod(layout, "setOverlayVisible", Q_ARG(QString, key), Q_ARG(bool, key == u"CrewChief"_s));
            QQuickItem* overlay = findItem(currentPage(), u"overlay_CrewChief"_s);
            QVERIFY(overlay);
            QTRY_VERIFY(overlay->width() > 0);
            QMetaObject::invokeMethod(layout, "dragUpdate", Q_ARG(QString, u"CrewChief"_s), Q_ARG(double, 40 - overlay->x()), Q_ARG(double, 40 - overlay->y()));
            QMetaObject::invokeMethod(layout, "dragEnd", Q_ARG(QString, u"CrewChief"_s));
            spinner = findItem(currentPage(), u"crewChiefTalkSpinner"_s);
            setBusy = [](bool on) { Globals::instance().setVoiceCommandActive(on); };
        } else {
            push(u"qrc:/qml/crew_chief/CrewChiefPage.qml"_s);
            QPointer<CrewChiefPageState> state = currentPage()->property("crewState").value<CrewChiefPageState*>();
            QVERIFY(state);
            spinner = findItem(currentPage(), u"talkButtonSpinner"_s);
            setBusy = [state](bool on) {
                if (!state)
                    return;
                state->isListening = on;
                state->screenUpdate();
            };
        }
        QVERIFY(spinner);

        // The scope guard turns busy off if a check returns early; on success it is dismissed and
        // busy is turned off by hand, so the test can wait for the spinner to hide.
        setBusy(true);
        auto idle = qScopeGuard([&] { setBusy(false); });
        QTRY_VERIFY(spinner->isVisible());
        if (where == u"page"_s) {
            // The Talk card is low on the page: scrolled to, as the driver does.
            QQuickItem* scroller = findItem(currentPage(), u"scroller"_s);
            QVERIFY(scroller);
            auto* content = scroller->property("contentItem").value<QQuickItem*>();
            // Scrolls to 40 pixels above the spinner, clamped to the scroll range. For example,
            // with the spinner at 900 in content 1200 high and a 500-pixel view, the target 860 is
            // clamped to 700.
            const double top = spinner->mapToItem(content, QPointF(0, 0)).y() - 40;
            const double bottom = content->height() - scroller->height();
            scroller->setProperty("contentY", std::clamp(top, 0.0, std::max(0.0, bottom)));
        }
        // Read with each frame: the button's look grows into place when it swaps.
        QRectF area;
        QImage shot;
        int plain = 0;
        bool seen = false;
        // The spinner turns and grows: some frame shows it whole, none may show it blank.
        QTRY_VERIFY2_WITH_TIMEOUT(seen || (seen = [&] {
            shot = m_window->grabWindow();
            area = spinner->mapRectToScene(spinner->boundingRect());
            if (!QRectF(QPointF(0, 0), m_window->size()).contains(area))
                return false;
            const qreal ratio = shot.devicePixelRatio();
            const QRect pixels(QPoint(int(area.left() * ratio), int(area.top() * ratio)),
                               QPoint(int(area.right() * ratio) - 1, int(area.bottom() * ratio) - 1));
            plain = 0;
            for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                for (int x = pixels.left(); x <= pixels.right(); ++x)
                    plain += contrast(shot.pixelColor(x, y), button) >= 3.0 ? 1 : 0;
            }
            // Pixels with a contrast of at least 3:1 against the given button colour are counted;
            // 60 of them make a frame pass.
            return plain >= 60;
        }()), qPrintable(u"%1 pixels of the spinner are plain on the button"_s.arg(plain)), 5000);
        // The count and the frame that passed are kept: one logged, one saved.
        qInfo().noquote() << plain << "pixels of the talk spinner are plain on its button:" << where;
        shot.save(m_sweep->screenshotDir() + u"/talk_spinner_"_s + where + u".png"_s);
        idle.dismiss();
        setBusy(false);
        QTRY_VERIFY(!spinner->isVisible());
        pop();
    }

    void crewChiefPage()
    {
        // Checked signed out, with its dialogs. After signing in, a new page is pushed, and only
        // the page is checked under a name with no fixed texts.
        push(u"qrc:/qml/crew_chief/CrewChiefPage.qml"_s);
        sweepPage(u"crew_chief"_s);
        pop();
        signIn(u"ada@example.com"_s, u"Ada"_s, u"Racer"_s);
        push(u"qrc:/qml/crew_chief/CrewChiefPage.qml"_s);
        sweep(u"crew_chief_signed_in"_s, {currentPage()});
        m_cloud->signOut();
        pop();
        verifyNoFailures();
    }

    void supportPage()
    {
        // Both dialogs hold a field of the same name; each is found inside its own dialog, so the
        // names do not clash.
        push(u"qrc:/qml/account/SupportChatPage.qml"_s);
        sweepPage(u"support"_s);
        checkLines(u"bugReportDialog"_s, u"reportMessageField"_s, 4);
        checkLines(u"featureRequestDialog"_s, u"reportMessageField"_s, 4);
        pop();
        verifyNoFailures();
    }

    // The marketplace and the paint showcase with items of two users, signed in, with their forms,
    // dialogs, category lists and an item's comments.
    void communityPages_data()
    {
        // Each row gives the page to push, the collection it reads and one item's fields.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QVariantMap>("item");
        QTest::newRow("marketplace") << u"qrc:/qml/account/SimMarketplacePage.qml"_s << u"marketplace"_s
                                     << QVariantMap{{u"title"_s, u"Racing seat, barely used"_s}, {u"price"_s, u"180"_s},
                                                    {u"location"_s, u"Austin, TX 73301, USA"_s}, {u"contactEmail"_s, u"bob@example.com"_s},
                                                    {u"contactPhone"_s, u"5125550100"_s}, {u"category"_s, u"Seat"_s},
                                                    {u"description"_s, u"Fits most GT rigs."_s}};
        QTest::newRow("paint_showcase") << u"qrc:/qml/account/PaintShopPage.qml"_s << u"paint_submissions"_s
                                        << QVariantMap{{u"title"_s, u"Blue lightning helmet"_s}, {u"link"_s, u"https://paints.example/1"_s},
                                                       {u"category"_s, u"Racing Helmets"_s}, {u"description"_s, u"Matte finish"_s}};
    }
    void communityPages()
    {
        QFETCH(QString, page);
        QFETCH(QString, collection);
        QFETCH(QVariantMap, item);
        // The data tag is the screen name, which is also the fixedTexts key.
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        // One user adds the item and a comment on it under <collection>/<id>/comments; a second
        // user then signs in, so the page shows another user's item.
        signIn(u"bob@example.com"_s, u"Bob"_s, u"Builder"_s);
        const QString id = addCommunityItem(collection, item);
        awaitTask(m_cloud->documents().add(collection + u"/"_s + id + u"/comments"_s,
                                           {{u"text"_s, u"Does it fit a GT rig?"_s}, {u"userId"_s, m_cloud->auth().currentUser()->uid},
                                            {u"timestamp"_s, cloud::FieldValue::serverTimestamp()}}));
        signIn(u"ada@example.com"_s, u"Ada"_s, u"Racer"_s);
        push(page);
        // The comments dialog is skipped here: it needs openFor with the item and is checked
        // below. The description field must show 4 lines in the listing form and 3 in the paint
        // form.
        sweepPage(name, {u"commentsDialog"_s});
        if (collection == u"marketplace"_s)
            checkLines(u"listingFormDialog"_s, u"descriptionInput"_s, 4);
        else
            checkLines(u"paintFormDialog"_s, u"descriptionInput"_s, 3);
        QObject* comments = currentPage()->property("commentsDialog").value<QObject*>();
        QVERIFY(comments);
        // Opened for this item. The test waits until the dialog's state holds exactly the one
        // comment added above, so the check sees it drawn.
        QMetaObject::invokeMethod(comments, "openFor", Q_ARG(QVariant, collection), Q_ARG(QVariant, id));
        QTRY_VERIFY(comments->property("opened").toBool());
        QTRY_COMPARE(comments->property("state").value<QObject*>()->property("comments").toList().size(), 1);
        sweep(name + u".commentsDialog"_s, {popupItemOf(comments)});
        QMetaObject::invokeMethod(comments, "close");
        m_cloud->signOut();
        pop();
        verifyNoFailures();
    }

    // What users write (a name, a chat message, a listing, a comment) and what a server says is
    // drawn as written wherever it is shown: markup in it is neither drawn nor followed. The name
    // holds a picture on a loopback server that counts every request.
    void outsideTextIsShownAsWritten()
    {
        // Four pieces of markup are planted. The first name is a picture tag pointing at the
        // counting server. The last name is bold markup. A picture tag on a local file follows an
        // italic fragment in the written text. setPlantedMarkup gives them to the sweep, and they
        // are taken off again at the end.
        CountingServer pixel;
        QVERIFY(pixel.port() != 0);
        const QString first = u"<img src=\"http://127.0.0.1:%1/px.png\">"_s.arg(pixel.port());
        const QString last = u"<b>bold</b>"_s;
        const QString name = first + u" "_s + last;
        const QString onDisk = u"<img src=\"%1\">"_s.arg(QUrl::fromLocalFile(u"" GRIDHAWK_SOURCE_DIR "/assets/avatar1.png"_s).toString());
        const QString written = u"<i>Fits</i> GT rigs "_s + onDisk;
        m_sweep->setPlantedMarkup({first, last, onDisk, u"<i>Fits</i>"_s});
        // Run right after a check: every text that check saw is joined by newlines, and the
        // literal text, tags included, must be among them.
        const auto shownAsWritten = [&](const QString& screen, const QString& text) {
            QVERIFY2(m_sweep->seenTexts().join(u'\n').contains(text),
                     qPrintable(u"%1: \"%2\" is not shown as written"_s.arg(screen, text)));
        };

        // On the dashboard a chat message is added; the refresh is clicked, and the test waits for
        // the list to show it. The name is passed as a fixed text, so it must be drawn with its
        // tags intact.
        const cloud::CloudUser user = signIn(u"markup@example.com"_s, first, last);
        awaitTask(m_cloud->documents().add(u"world_chat_messages"_s,
                                           {{u"message"_s, written}, {u"gifUrl"_s, QString()}, {u"userId"_s, user.uid},
                                            {u"username"_s, name}, {u"timestamp"_s, cloud::FieldValue::serverTimestamp()}}));
        auto* chatList = findItem(currentPage(), u"chatList"_s);
        QVERIFY(chatList);
        QMetaObject::invokeMethod(findItem(currentPage(), u"chatRefresh"_s), "clicked");
        QTRY_VERIFY(chatList->property("count").toInt() > 0);
        m_failures << m_sweep->check(u"markup_dashboard"_s, {currentPage()}, {name});
        shownAsWritten(u"markup_dashboard"_s, written);

        // The profile is loaded before the check, so the name on the page is the planted one.
        push(u"qrc:/qml/account/AccountPage.qml"_s);
        QTRY_VERIFY(currentPage()->property("accountState").value<AccountPageState*>()->profileLoaded());
        m_failures << m_sweep->check(u"markup_account_profile"_s, {currentPage()});
        shownAsWritten(u"markup_account_profile"_s, name);
        pop();

        push(u"qrc:/qml/crew_chief/CrewChiefPage.qml"_s);
        m_failures << m_sweep->check(u"markup_crew_chief"_s, {currentPage()});
        shownAsWritten(u"markup_crew_chief"_s, name);
        pop();

        // The listing's title is the bold markup, its location the picture tag and its description
        // the written text; a comment of the same text is added to it.
        const QString id = addCommunityItem(u"marketplace"_s, {{u"title"_s, last}, {u"price"_s, u"180"_s}, {u"location"_s, first},
                                                             {u"contactEmail"_s, u"bob@example.com"_s}, {u"contactPhone"_s, u"5125550100"_s},
                                                             {u"category"_s, u"Seat"_s}, {u"description"_s, written}});
        awaitTask(m_cloud->documents().add(u"marketplace/"_s + id + u"/comments"_s,
                                           {{u"text"_s, written}, {u"userId"_s, user.uid},
                                            {u"timestamp"_s, cloud::FieldValue::serverTimestamp()}}));
        push(u"qrc:/qml/account/SimMarketplacePage.qml"_s);
        // The card of this user's listing: its author line holds the name.
        QQuickItem* card = nullptr;
        // The assignment inside QTRY is retried until the listing with this name appears.
        QTRY_VERIFY(card = cardOf(name));
        m_failures << m_sweep->check(u"markup_marketplace"_s, {currentPage()});
        shownAsWritten(u"markup_marketplace"_s, name);
        shownAsWritten(u"markup_marketplace"_s, first);
        // The description opens from the card's own button; the dialog is the page's shared
        // description dialog.
        QMetaObject::invokeMethod(findItem(card, u"descriptionButton"_s), "clicked");
        QObject* description = currentPage()->property("descriptionDialog").value<QObject*>();
        QTRY_VERIFY(description->property("opened").toBool());
        m_failures << m_sweep->check(u"markup_marketplace.descriptionDialog"_s, {popupItemOf(description)});
        shownAsWritten(u"markup_marketplace.descriptionDialog"_s, written);
        closePopup(description);
        QObject* comments = currentPage()->property("commentsDialog").value<QObject*>();
        QMetaObject::invokeMethod(comments, "openFor", Q_ARG(QVariant, u"marketplace"_s), Q_ARG(QVariant, id));
        QTRY_VERIFY(comments->property("opened").toBool());
        QTRY_COMPARE(comments->property("state").value<QObject*>()->property("comments").toList().size(), 1);
        m_failures << m_sweep->check(u"markup_marketplace.commentsDialog"_s, {popupItemOf(comments)});
        shownAsWritten(u"markup_marketplace.commentsDialog"_s, name);
        shownAsWritten(u"markup_marketplace.commentsDialog"_s, written);
        closePopup(comments);
        pop();

        // A server's error text on the app's bar.
        const QString refused = u"❌ Message not sent: "_s + last;
        // An error text ending in markup is shown on the app's bar, and the bar must draw it
        // exactly.
        showGlobalSnackbar(refused);
        QQuickItem* bar = appBar();
        QVERIFY(bar);
        m_failures << m_sweep->check(u"markup_app_bar"_s, {bar}, {refused});
        // All bars are cleared at once before moving on.
        NotificationBars::instance().clearAll(true);

        m_cloud->signOut();
        m_sweep->setPlantedMarkup({});
        // Any fetch already started needs a turn of the event loop to connect; only after that is
        // a count of 0 meaningful.
        QTest::qWait(200);  // a fetch once started reaches the server on the event loop
        QCOMPARE(pixel.requests, 0);
        verifyNoFailures();
    }

    // On a wide window the account button does not grow with the name: the header's other
    // buttons stand where they stand with a long name, whatever the name's length.
    void headerButtonsStayPutWithAnyName()
    {
        // The window is widened to 1600 x 900. The scene x of three header buttons is recorded, or
        // -1 for one not found. The first user has a 55-character name, and the same email is then
        // signed in with 1,000 + 1 + 999 = 2,000 characters. Both lists must be equal exactly.
        QCOMPARE(currentPage()->objectName(), u"dashboardPage"_s);
        m_window->resize(1600, 900);
        QTRY_COMPARE(m_window->contentItem()->width(), 1600.0);
        const auto buttonsAt = [&] {
            QList<qreal> xs;
            for (const char* button : {"websiteButton", "simShopButton", "accountButton"}) {
                QQuickItem* item = findItem(currentPage(), QString::fromLatin1(button));
                xs << (item ? item->mapToScene(QPointF(0, 0)).x() : -1);
            }
            return xs;
        };
        auto* label = currentPage()->findChild<QQuickItem*>(u"accountLabel"_s);
        QVERIFY(label);
        // The same email as dashboardWithLongNames, so signIn takes the sign-in path and rewrites
        // the profile.
        signIn(u"long.name@example.com"_s, u"Bartholomew-Maximilian Alexander"_s, u"Featherstonehaugh-Smit"_s);
        QTRY_VERIFY(label->property("text").toString().startsWith(u"Bartholomew"_s));
        m_sweep->settle({currentPage()});
        const QList<qreal> longName = buttonsAt();
        const QString first = u"N"_s.repeated(1000);
        signIn(u"long.name@example.com"_s, first, u"M"_s.repeated(999));
        QTRY_VERIFY(label->property("text").toString().startsWith(first));
        m_sweep->settle({currentPage()});
        const QList<qreal> longest = buttonsAt();
        m_failures << m_sweep->check(u"dashboard_name_2000_wide"_s, {currentPage()});
        m_cloud->signOut();
        // The window is restored before the comparison, since a failing QCOMPARE returns at once.
        m_window->resize(800, 600);
        QTRY_COMPARE(m_window->contentItem()->width(), 800.0);
        QCOMPARE(longest, longName);
        verifyNoFailures();
    }

    // What users write at its longest: a name of 2,000 characters and an unbroken word of 300 in
    // a chat message, a listing, a paint and a comment. Every text keeps inside its own width and
    // its boxes, wherever it is shown.
    void longOutsideTextsStayInTheirBoxes()
    {
        // The name is 2,000 characters with its space, and the word is 300 letters with no break.
        // Each is shown on the dashboard chat, the profile and the crew chief page, then on both
        // community pages with a description and a comment.
        const QString first = u"N"_s.repeated(1000);
        const QString last = u"M"_s.repeated(999);
        const QString name = first + u" "_s + last;
        const QString word = u"W"_s.repeated(300);
        const QString written = u"Fits "_s + word + u" rigs"_s;
        const cloud::CloudUser user = signIn(u"long.texts@example.com"_s, first, last);
        awaitTask(m_cloud->documents().add(u"world_chat_messages"_s,
                                           {{u"message"_s, written}, {u"gifUrl"_s, QString()}, {u"userId"_s, user.uid},
                                            {u"username"_s, name}, {u"timestamp"_s, cloud::FieldValue::serverTimestamp()}}));
        auto* chatList = findItem(currentPage(), u"chatList"_s);
        QVERIFY(chatList);
        QMetaObject::invokeMethod(findItem(currentPage(), u"chatRefresh"_s), "clicked");
        QTRY_VERIFY(chatList->property("count").toInt() > 0);
        m_failures << m_sweep->check(u"long_dashboard"_s, {currentPage()});

        push(u"qrc:/qml/account/AccountPage.qml"_s);
        QTRY_VERIFY(currentPage()->property("accountState").value<AccountPageState*>()->profileLoaded());
        m_failures << m_sweep->check(u"long_account_profile"_s, {currentPage()});
        pop();

        push(u"qrc:/qml/crew_chief/CrewChiefPage.qml"_s);
        m_failures << m_sweep->check(u"long_crew_chief"_s, {currentPage()});
        pop();

        // One entry per community page: the screen name, the page to push, the collection and the
        // item's fields.
        const struct {
            const char* name;
            const char* page;
            const char* collection;
            QVariantMap item;
        } pages[] = {
            {"long_marketplace", "qrc:/qml/account/SimMarketplacePage.qml", "marketplace",
             {{u"title"_s, word}, {u"price"_s, u"180"_s}, {u"location"_s, word}, {u"contactEmail"_s, word + u"@example.com"_s},
              {u"contactPhone"_s, u"5125550100"_s}, {u"category"_s, word}, {u"description"_s, written}}},
            {"long_paint_showcase", "qrc:/qml/account/PaintShopPage.qml", "paint_submissions",
             {{u"title"_s, word}, {u"link"_s, word}, {u"category"_s, u"Racing Helmets"_s}, {u"description"_s, written}}},
        };
        for (const auto& page : pages) {
            const QString collection = QString::fromLatin1(page.collection);
            const QString screen = QString::fromLatin1(page.name);
            // Stored past the access rules, since these fields hold the 300-letter word; each page
            // also gets a comment of the written text.
            const QString id = addCommunityItem(collection, page.item, Stored::BeforeTheLimits);
            awaitTask(m_cloud->documents().add(collection + u"/"_s + id + u"/comments"_s,
                                               {{u"text"_s, written}, {u"userId"_s, user.uid},
                                                {u"timestamp"_s, cloud::FieldValue::serverTimestamp()}}));
            push(QString::fromLatin1(page.page));
            QQuickItem* card = nullptr;
            // Retried until the card with this author's name is on the page.
            QTRY_VERIFY(card = cardOf(name));
            m_failures << m_sweep->check(screen, {currentPage()});
            QMetaObject::invokeMethod(findItem(card, u"descriptionButton"_s), "clicked");
            QObject* description = currentPage()->property("descriptionDialog").value<QObject*>();
            QTRY_VERIFY(description->property("opened").toBool());
            m_failures << m_sweep->check(screen + u".descriptionDialog"_s, {popupItemOf(description)});
            closePopup(description);
            QObject* comments = currentPage()->property("commentsDialog").value<QObject*>();
            QMetaObject::invokeMethod(comments, "openFor", Q_ARG(QVariant, collection), Q_ARG(QVariant, id));
            QTRY_VERIFY(comments->property("opened").toBool());
            QTRY_COMPARE(comments->property("state").value<QObject*>()->property("comments").toList().size(), 1);
            m_failures << m_sweep->check(screen + u".commentsDialog"_s, {popupItemOf(comments)});
            closePopup(comments);
            pop();
        }
        m_cloud->signOut();
        verifyNoFailures();
    }

    // Every kind of notification bar the program shows: its text stands out from the bar's
    // colour by at least 4.5:1, as drawn.
    void notificationBarsAreLegible_data()
    {
        // An empty colour leaves the bar in its own colour.
        QTest::addColumn<QString>("colour");  // empty: the bar's own
        QTest::addColumn<bool>("appBar");     // the app's bar (showGlobalSnackbar), else the dashboard's
        QTest::newRow("a page's plain bar") << QString() << false;
        QTest::newRow("the app's bar, red accent") << QString() << true;
        QTest::newRow("already on the latest version (dark yellow)") << u"#F9A825"_s << false;
        QTest::newRow("failed update check, crew chief off (dark red)") << u"#B71C1C"_s << false;
        QTest::newRow("crew chief on (dark green)") << u"#1B5E20"_s << false;
        QTest::newRow("tyres reset (green accent)") << u"#69F0AE"_s << false;
        QTest::newRow("telemetry notice (red accent)") << u"#FF5252"_s << false;
    }
    void notificationBarsAreLegible()
    {
        // The local flag appBar hides the member function of the same name, hence this->appBar().
        // forgetShownSnackMessagesForTests is called before each show on the app's bar.
        QFETCH(QString, colour);
        QFETCH(bool, appBar);
        QCOMPARE(currentPage()->objectName(), u"dashboardPage"_s);
        const QString text = u"✅ You're already on the latest version."_s;
        QQuickItem* bar = nullptr;
        if (appBar) {
            forgetShownSnackMessagesForTests();
            showGlobalSnackbar(text);
            bar = this->appBar();
        } else {
            bar = findItem(m_window->contentItem(), u"noticeBar"_s);
            QVERIFY(bar);
            // The dashboard's notice bar is shown with the row's colour, or an empty one for the
            // bar's own colour.
            QMetaObject::invokeMethod(bar, "showOnly", Q_ARG(QVariant, text), Q_ARG(QVariant, colour), Q_ARG(QVariant, 0),
                                      Q_ARG(QVariant, false));
        }
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        // Takes the first three words of the tag, joined by underscores: "the app's bar, red
        // accent" becomes "notification_the_app's_bar,".
        const QString name = u"notification_"_s + QString::fromLatin1(QTest::currentDataTag()).section(u' ', 0, 2).replace(u' ', u'_');
        m_failures << m_sweep->check(name, {bar}, {text});
        auto* label = bar->findChild<QQuickItem*>(u"notificationText"_s);
        QVERIFY(label);
        const QImage image = m_window->grabWindow();
        // The background is sampled at the bar's middle, two pixels below its top edge. The ink is
        // the label's colour property, not pixels.
        const QPointF inside = bar->mapToScene(QPointF(bar->width() / 2, 2));
        const QColor background = image.pixelColor(inside.toPoint());
        const QColor ink = label->property("color").value<QColor>();
        const double ratio = contrast(ink, background);
        NotificationBars::instance().clearAll(true);
        // Below 4.5:1 is a fault, reported with two decimals, as in "4.49:1".
        if (ratio < 4.5)
            m_failures << u"%1: %2 on %3: %4:1"_s.arg(name, ink.name(), background.name()).arg(ratio, 0, 'f', 2);
        verifyNoFailures();
    }

    // On a small screen at a scale of 2 (1280 x 720: a window of 638 x 337 with pages 800 wide that
    // scroll sideways) every dialog is sized and centred against the window, and all of it is on it.
    void dialogsInASmallWindow_data()
    {
        // An empty page means the dialog is opened on the dashboard itself.
        QTest::addColumn<QString>("page");  // empty: the dashboard
        QTest::addColumn<QString>("dialog");
        QTest::newRow("welcome") << QString() << u"welcomeDialog"_s;
        QTest::newRow("update available") << QString() << u"updateDialog"_s;
        QTest::newRow("exit") << QString() << u"exitDialog"_s;
        QTest::newRow("telemetry help") << u"qrc:/qml/telemetry/TelemetryPage.qml"_s << u"telemetryHelpDialog"_s;
        QTest::newRow("crew chief info") << u"qrc:/qml/crew_chief/CrewChiefPage.qml"_s << u"infoDialog"_s;
    }
    void dialogsInASmallWindow()
    {
        QFETCH(QString, page);
        QFETCH(QString, dialog);
        QCOMPARE(currentPage()->objectName(), u"dashboardPage"_s);
        // The window is shrunk to 638 x 337. The telemetry page needs its own state and is pushed
        // with one; other pages are pushed plain. Each page must still be laid out 800 wide.
        m_window->resize(638, 337);
        QTRY_COMPARE(m_window->contentItem()->width(), 638.0);
        if (page.contains(u"Telemetry"_s))
            push(page, {{u"pageState"_s, QVariant::fromValue<QObject*>(new TelemetryPageState(isolatedTelemetryConfig(), m_window.get()))},
                        {u"autoOpen"_s, false}});
        else if (!page.isEmpty())
            push(page);
        QVERIFY2(currentPage()->width() >= 800, "the page is laid out 800 wide");
        QObject* popup = popupOf(dialog);
        QVERIFY2(popup, qPrintable(dialog));
        openPopup(popup);
        QQuickItem* item = popupItemOf(popup);
        m_sweep->settle({item});
        // The dialog's frame in scene coordinates, judged against the window. Its centre must fall
        // within one pixel of (319, 168.5).
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const QRectF window(0, 0, m_window->width(), m_window->height());
        const QString where = u"%1 at (%2, %3, %4 x %5) in a window of %6 x %7"_s.arg(dialog).arg(box.x()).arg(box.y())
                                  .arg(box.width()).arg(box.height()).arg(window.width()).arg(window.height());
        m_failures << m_sweep->check(u"small_window."_s + dialog, {item});
        closePopup(popup);
        if (!page.isEmpty())
            pop();
        // The start size is put back, and any page popped, before the faults are recorded, so the
        // next row starts from the dashboard.
        m_window->resize(800, 600);
        if (!window.contains(box))
            m_failures << u"off the window: "_s + where;
        if (qAbs(box.center().x() - window.center().x()) > 1 || qAbs(box.center().y() - window.center().y()) > 1)
            m_failures << u"not centred: "_s + where;
        verifyNoFailures();
    }

    void webPage()
    {
        // Writes a small white HTML page into the temp directory and opens it in the in-app web
        // view through its link property. The test waits up to 20 seconds for loading to finish,
        // then sweeps the page with no fixed texts.
        const QString file = m_dir.filePath(u"page.html"_s);
        QFile html(file);
        QVERIFY(html.open(QIODevice::WriteOnly));
        html.write("<html><body style='background:#fff;font:24px sans-serif'><h1>Ticket support</h1></body></html>");
        html.close();
        push(u"qrc:/qml/shell/InAppWebViewPage.qml"_s,
             {{u"tradingPaintsLink"_s, QUrl::fromLocalFile(file).toString()}, {u"title"_s, u"Gridhawk Website"_s}});
        QObject* state = currentPage()->property("pageState").value<QObject*>();
        QTRY_VERIFY_WITH_TIMEOUT(state->property("loadProgress").toDouble() >= 1.0, 20000);
        sweepPage(u"web_page"_s);
        pop();
        verifyNoFailures();
    }
};

int main(int argc, char** argv)
{
    // QtWebEngineQuick must be initialized before the application object is created.
    QtWebEngineQuick::initialize();
    QApplication app(argc, argv);
    TestScreenSweep test;
    // Lets QFINDTESTDATA resolve paths against this source file's directory.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screen_sweep.moc"

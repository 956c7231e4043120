// The back ends of a Wayland desktop without one: the uinput pointer's and
// keyboard's event streams through a pipe, the choice of back ends by the
// desktop session (with a uinput that opens pipes), the host's entries, and
// the real uinput devices where /dev/uinput can be opened.
#include "platform/EvdevKeyMap_linux.h"
#include "platform/HostInput_linux.h"
#include "platform/InputBackends_linux.h"
#include "platform/UinputKeyboard_linux.h"
#include "platform/UinputPointerSimulater_linux.h"
#include "platform/UinputTouchSimulater_linux.h"
#include "platform/XTestKeyboard_x11.h"
#include "platform/XTestTouchSimulater_x11.h"
#include "support/CallbackRecorder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

using Fingo::Logger;
using Fingo::ScreenSize;

namespace {

using Event = std::tuple<int, int, int>; // type, code, value
using Events = std::vector<Event>;

const Event kSyn{EV_SYN, SYN_REPORT, 0};

Logger recordingLog() {
    return Logger(CallbackRecorder::callbacks()->onLog);
}

std::vector<std::string> logLines() {
    return CallbackRecorder::instance().lines();
}

TouchPoint point(double x, double y, std::int32_t action, std::int32_t eventTime = 0,
                 std::int32_t pointerId = 0, bool longClick = false) {
    return TouchPoint{x, y, pointerId, eventTime, action, longClick};
}

bool inject(Fingo::ITouchSimulater& simulater, const TouchPoint& p) {
    return simulater.inject(1, &p);
}

// The events written to the write end of a pipe, read back.
Events readEvents(int readEnd) {
    Events events;
    input_event event;
    while (read(readEnd, &event, sizeof event) == static_cast<ssize_t>(sizeof event))
        events.emplace_back(event.type, event.code, event.value);
    return events;
}

// A pipe standing in for a uinput device; the device owns the write end.
class Pipe {
public:
    Pipe() {
        int ends[2];
        EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
        readEnd = ends[0];
        writeEnd = ends[1];
        fcntl(readEnd, F_SETFL, O_NONBLOCK);
    }
    ~Pipe() { close(readEnd); }
    Events written() const { return readEvents(readEnd); }

    int readEnd;
    int writeEnd;
};

// A /dev/uinput whose every device is a pipe, or that cannot be opened.
struct FakeUinput {
    static int openError; // 0: it opens
    static int opened;
    static std::vector<int> readEnds; // one per opened device
    static std::vector<Fingo::UinputDescription> created;

    static void reset() {
        for (int fd : readEnds)
            close(fd);
        readEnds.clear();
        created.clear();
        openError = 0;
        opened = 0;
    }
    static int open() {
        ++opened;
        if (openError != 0) {
            errno = openError;
            return -1;
        }
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return -1;
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
        readEnds.push_back(ends[0]);
        return ends[1];
    }
    static bool create(int, const Fingo::UinputDescription& description) {
        created.push_back(description);
        return true;
    }
    static std::vector<std::string> names() {
        std::vector<std::string> result;
        for (const auto& description : created)
            result.push_back(description.name);
        return result;
    }
    static int maximumOf(std::size_t device, int axis) {
        for (const Fingo::UinputAxis& a : created.at(device).axes) {
            if (a.code == axis)
                return a.maximum;
        }
        return -1;
    }
};

int FakeUinput::openError = 0;
int FakeUinput::opened = 0;
std::vector<int> FakeUinput::readEnds;
std::vector<Fingo::UinputDescription> FakeUinput::created;

Fingo::LinuxInputSetting setting(bool wayland, const char* backend,
                                 ScreenSize screen = ScreenSize{}) {
    Fingo::LinuxInputSetting s;
    s.wayland = wayland;
    s.backend = backend;
    s.host.screenWidth = screen.width;
    s.host.screenHeight = screen.height;
    s.openUinput = &FakeUinput::open;
    s.createDevice = &FakeUinput::create;
    return s;
}

// The host's entries, recorded as lines.
struct Host {
    static bool touch(int action, int slot, double x, double y) {
        std::ostringstream line;
        line << "touch " << action << " " << slot << " " << x << " " << y;
        CallbackRecorder::instance().add(line.str());
        return true;
    }
    static bool pointer(double x, double y, int button, bool pressed) {
        std::ostringstream line;
        line << "pointer " << x << " " << y << " " << button << " " << pressed;
        CallbackRecorder::instance().add(line.str());
        return true;
    }
    static bool key(int code, bool pressed) {
        CallbackRecorder::instance().add("key " + std::to_string(code) + " " +
                                         std::to_string(pressed));
        return true;
    }
    static bool refuse(int action, int slot, double, double) {
        CallbackRecorder::instance().add("refused " + std::to_string(action) + " " +
                                         std::to_string(slot));
        return false;
    }
};

class WaylandTest : public ::testing::Test {
protected:
    void SetUp() override {
        CallbackRecorder::instance().clear();
        FakeUinput::reset();
        // No X server to ask for the screen's size.
        setenv("DISPLAY", "", 1);
    }
    void TearDown() override { FakeUinput::reset(); }
};

using UinputPointer = WaylandTest;
using UinputKeyboard = WaylandTest;
using Session = WaylandTest;
using HostEntries = WaylandTest;

} // namespace

TEST_F(UinputPointer, MovesClicksSnapsADoubleTapAndRightClicksALongClick) {
    Pipe pipe;
    Fingo::UinputPointerSimulater pointer(recordingLog(), pipe.writeEnd, ScreenSize{1280, 800});
    // The move is reported before the button, in a frame of its own.
    ASSERT_TRUE(inject(pointer, point(100.7, 200.2, TouchPoint::Down, 1000)));
    EXPECT_EQ(
        pipe.written(),
        (Events{{EV_ABS, ABS_X, 100}, {EV_ABS, ABS_Y, 200}, kSyn, {EV_KEY, BTN_LEFT, 1}, kSyn}));
    ASSERT_TRUE(inject(pointer, point(5000, -3, TouchPoint::Update, 1010)));
    EXPECT_EQ(pipe.written(), (Events{{EV_ABS, ABS_X, 1279}, {EV_ABS, ABS_Y, 0}, kSyn}))
        << "clamped to the screen";
    ASSERT_TRUE(inject(pointer, point(110, 210, TouchPoint::Up, 1050)));
    EXPECT_EQ(pipe.written(), (Events{{EV_KEY, BTN_LEFT, 0}, kSyn})) << "a release does not move";

    // Within 30 pixels and the double-click time (no desktop here: 500 ms).
    ASSERT_TRUE(inject(pointer, point(129, 181, TouchPoint::Down, 1200)));
    EXPECT_EQ(
        pipe.written(),
        (Events{{EV_ABS, ABS_X, 110}, {EV_ABS, ABS_Y, 210}, kSyn, {EV_KEY, BTN_LEFT, 1}, kSyn}));
    ASSERT_TRUE(inject(pointer, point(129, 181, TouchPoint::Up, 1250)));
    ASSERT_TRUE(inject(pointer, point(160, 181, TouchPoint::Down, 1300)));
    EXPECT_EQ(pipe.written(), (Events{{EV_KEY, BTN_LEFT, 0},
                                      kSyn,
                                      {EV_ABS, ABS_X, 160},
                                      {EV_ABS, ABS_Y, 181},
                                      kSyn,
                                      {EV_KEY, BTN_LEFT, 1},
                                      kSyn}))
        << "31 pixels from the last release: not snapped";
    ASSERT_TRUE(inject(pointer, point(160, 181, TouchPoint::Up, 1350)));
    pipe.written();

    ASSERT_TRUE(inject(pointer, point(600, 400, TouchPoint::Up, 0, 0, true)));
    EXPECT_EQ(pipe.written(), (Events{{EV_KEY, BTN_RIGHT, 1}, kSyn, {EV_KEY, BTN_RIGHT, 0}, kSyn}));
}

TEST_F(UinputKeyboard, WritesEvdevKeyCodesDownAndUp) {
    Pipe pipe;
    Fingo::UinputKeyboard keyboard(recordingLog(), pipe.writeEnd);
    keyboard.sendKey(0xA0, false); // left shift
    keyboard.sendKey('A', false);
    keyboard.sendKey('A', true);
    keyboard.sendKey(0xA0, true);
    keyboard.sendKey('0', false);
    keyboard.sendKey(0x7A, false); // F11
    keyboard.sendKey(0x67, false); // keypad 7
    keyboard.sendKey(0xA3, false); // right control
    keyboard.sendKey(0x07, false);
    EXPECT_EQ(pipe.written(), (Events{{EV_KEY, KEY_LEFTSHIFT, 1},
                                      kSyn,
                                      {EV_KEY, KEY_A, 1},
                                      kSyn,
                                      {EV_KEY, KEY_A, 0},
                                      kSyn,
                                      {EV_KEY, KEY_LEFTSHIFT, 0},
                                      kSyn,
                                      {EV_KEY, KEY_0, 1},
                                      kSyn,
                                      {EV_KEY, KEY_F11, 1},
                                      kSyn,
                                      {EV_KEY, KEY_KP7, 1},
                                      kSyn,
                                      {EV_KEY, KEY_RIGHTCTRL, 1},
                                      kSyn}));
    EXPECT_EQ(logLines(), (std::vector<std::string>{"onLog 0 Unknown virtual key code: 7."}));
}

TEST(EvdevKeyMap, GivesEveryKeyOfARunItsOwnCode) {
    // evdev numbers keys by their place on the keyboard: a slip in the table
    // shows as two keys on one code.
    struct Run {
        int first;
        int last;
    };
    for (const Run run : {Run{'A', 'Z'}, Run{'0', '9'}, Run{0x60, 0x6F}, Run{0x70, 0x87},
                          Run{0x21, 0x28}, Run{0xA0, 0xA5}, Run{0xBA, 0xC0}, Run{0xDB, 0xDE}}) {
        std::set<int> codes;
        for (int key = run.first; key <= run.last; ++key) {
            const int code = Fingo::EvdevKeyMap::keyCodeFor(static_cast<std::uint16_t>(key));
            EXPECT_NE(code, 0) << key;
            codes.insert(code);
        }
        EXPECT_EQ(codes.size(), static_cast<std::size_t>(run.last - run.first + 1)) << run.first;
    }
    EXPECT_EQ(Fingo::EvdevKeyMap::keyCodeFor('Q'), KEY_Q);
    EXPECT_EQ(Fingo::EvdevKeyMap::keyCodeFor(0x7B), KEY_F12);
    EXPECT_EQ(Fingo::EvdevKeyMap::keyCodeFor(0x60), KEY_KP0);
    EXPECT_EQ(Fingo::EvdevKeyMap::keyCodeFor(0x5B), KEY_LEFTMETA);
    for (int unknown : {0x00, 0x07, 0x3A, 0x40, 0x88, 0xFF, 0xFFFF})
        EXPECT_EQ(Fingo::EvdevKeyMap::keyCodeFor(static_cast<std::uint16_t>(unknown)), 0)
            << unknown;
}

TEST_F(Session, WaylandWhenTheSessionSaysSoOrAWaylandDisplayIsSet) {
    EXPECT_TRUE(Fingo::isWaylandSession("wayland", nullptr));
    EXPECT_TRUE(Fingo::isWaylandSession(nullptr, "wayland-0"));
    EXPECT_TRUE(Fingo::isWaylandSession("tty", "wayland-0"));
    EXPECT_FALSE(Fingo::isWaylandSession("x11", "wayland-0")) << "the session type wins";
    EXPECT_FALSE(Fingo::isWaylandSession("X11", "wayland-0")) << "as the client reads it";
    EXPECT_FALSE(Fingo::isWaylandSession("x11", nullptr));
    EXPECT_FALSE(Fingo::isWaylandSession(nullptr, nullptr));
    EXPECT_FALSE(Fingo::isWaylandSession("", ""));
}

TEST_F(Session, WaylandInjectsEverythingThroughUinput) {
    auto backends = Fingo::createLinuxBackends(recordingLog(), setting(true, "", {1280, 800}));
    EXPECT_EQ(FakeUinput::names(),
              (std::vector<std::string>{"Fingo touch screen", "Fingo keyboard"}));
    EXPECT_EQ(FakeUinput::maximumOf(0, ABS_MT_POSITION_X), 1279) << "the host's screen size";
    EXPECT_EQ(logLines(), (std::vector<std::string>{"onLog 4 Simulater type: UinputTouchSimulater.",
                                                    "onLog 4 Keyboard type: UinputKeyboard."}));
    EXPECT_FALSE(backends.longClickAllowed());
    ASSERT_TRUE(inject(*backends.touch, point(2000, 20, TouchPoint::Down, 0, 4)));
    EXPECT_EQ(readEvents(FakeUinput::readEnds[0]), (Events{{EV_ABS, ABS_MT_SLOT, 0},
                                                           {EV_ABS, ABS_MT_TRACKING_ID, 0},
                                                           {EV_ABS, ABS_MT_POSITION_X, 1279},
                                                           {EV_ABS, ABS_MT_POSITION_Y, 20},
                                                           {EV_KEY, BTN_TOUCH, 1},
                                                           {EV_ABS, ABS_X, 1279},
                                                           {EV_ABS, ABS_Y, 20},
                                                           kSyn}));
    backends.keyboard->sendKey(0x0D, false);
    EXPECT_EQ(readEvents(FakeUinput::readEnds[1]), (Events{{EV_KEY, KEY_ENTER, 1}, kSyn}));

    // The mouse mode, without a screen size from the host or an X server.
    FakeUinput::reset();
    CallbackRecorder::instance().clear();
    backends = Fingo::createLinuxBackends(recordingLog(), setting(true, "mouse"));
    EXPECT_EQ(FakeUinput::names(), (std::vector<std::string>{"Fingo pointer", "Fingo keyboard"}));
    EXPECT_EQ(FakeUinput::maximumOf(0, ABS_Y), 1079);
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "onLog 4 Simulater type: UinputPointerSimulater.",
                              "onLog 1 No screen size from the host or an X server: the device's "
                              "pixels are taken as 1920x1080.",
                              "onLog 4 Keyboard type: UinputKeyboard."}));
    EXPECT_TRUE(backends.longClickAllowed());
    ASSERT_TRUE(inject(*backends.touch, point(5, 6, TouchPoint::Down)));
    EXPECT_EQ(readEvents(FakeUinput::readEnds[0]),
              (Events{{EV_ABS, ABS_X, 5}, {EV_ABS, ABS_Y, 6}, kSyn, {EV_KEY, BTN_LEFT, 1}, kSyn}));
}

TEST_F(Session, X11KeepsXTestForTheMouseAndTheKeys) {
    auto backends = Fingo::createLinuxBackends(recordingLog(), setting(false, "mouse"));
    EXPECT_EQ(FakeUinput::opened, 0);
    EXPECT_NE(dynamic_cast<Fingo::XTestTouchSimulater*>(backends.touch.get()), nullptr);
    EXPECT_NE(dynamic_cast<Fingo::XTestKeyboard*>(backends.keyboard.get()), nullptr);
    EXPECT_TRUE(backends.longClickAllowed());

    // The touch screen when uinput opens; the keys stay with XTest.
    backends = Fingo::createLinuxBackends(recordingLog(), setting(false, "", {1280, 800}));
    EXPECT_EQ(FakeUinput::names(), (std::vector<std::string>{"Fingo touch screen"}));
    EXPECT_NE(dynamic_cast<Fingo::UinputTouchSimulater*>(backends.touch.get()), nullptr);
    EXPECT_NE(dynamic_cast<Fingo::XTestKeyboard*>(backends.keyboard.get()), nullptr);
}

TEST_F(Session, WaylandWithoutUinputDropsTheInputWithOneErrorLine) {
    FakeUinput::openError = EACCES;
    for (const char* mode : {"", "mouse"}) {
        CallbackRecorder::instance().clear();
        auto backends = Fingo::createLinuxBackends(recordingLog(), setting(true, mode));
        EXPECT_EQ(FakeUinput::opened, 1) << "one failure is enough";
        FakeUinput::opened = 0;
        EXPECT_EQ(dynamic_cast<Fingo::XTestTouchSimulater*>(backends.touch.get()), nullptr);
        EXPECT_EQ(dynamic_cast<Fingo::XTestKeyboard*>(backends.keyboard.get()), nullptr);
        EXPECT_FALSE(inject(*backends.touch, point(1, 1, TouchPoint::Down)));
        backends.keyboard->sendKey('A', false);
        EXPECT_EQ(logLines(),
                  (std::vector<std::string>{
                      "onLog 0 No input on this Wayland desktop: /dev/uinput cannot be opened "
                      "(Permission denied); touches and keys are dropped."}))
            << mode;
    }

    // The host takes the keys: only the touches are lost.
    CallbackRecorder::instance().clear();
    auto keysOnly = setting(true, "");
    keysOnly.host.key = &Host::key;
    auto backends = Fingo::createLinuxBackends(recordingLog(), keysOnly);
    backends.keyboard->sendKey('A', false);
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "onLog 0 No input on this Wayland desktop: /dev/uinput cannot be "
                              "opened (Permission denied); touches are dropped.",
                              "onLog 4 Keyboard type: HostKeyboard.", "key 30 1"}));
}

TEST_F(HostEntries, TakeTouchesBySlotThePointerAndTheKeys) {
    auto withHost = setting(true, "", {1280, 800});
    withHost.host.touch = &Host::touch;
    withHost.host.pointer = &Host::pointer;
    withHost.host.key = &Host::key;
    auto backends = Fingo::createLinuxBackends(recordingLog(), withHost);
    EXPECT_FALSE(backends.longClickAllowed());
    const TouchPoint twoDown[] = {point(10, 20, TouchPoint::Down, 0, 7),
                                  point(2000, 5, TouchPoint::Down, 0, 9)};
    ASSERT_TRUE(backends.touch->inject(2, twoDown));
    ASSERT_TRUE(inject(*backends.touch, point(11, 21, TouchPoint::Update, 0, 7)));
    // Finger 9 is down already: the whole batch is refused, the move of 7 too.
    const TouchPoint misfit[] = {point(12, 22, TouchPoint::Update, 0, 7),
                                 point(1, 1, TouchPoint::Down, 0, 9)};
    EXPECT_FALSE(backends.touch->inject(2, misfit));
    ASSERT_TRUE(inject(*backends.touch, point(11, 21, TouchPoint::Up, 0, 7)));
    ASSERT_TRUE(inject(*backends.touch, point(3, 4, TouchPoint::Down, 0, 1)));
    backends.keyboard->sendKey(0xA1, false); // right shift
    backends.keyboard->sendKey(0xA1, true);
    EXPECT_EQ(FakeUinput::opened, 0);
    EXPECT_EQ(
        logLines(),
        (std::vector<std::string>{
            "onLog 4 Simulater type: HostTouchSimulater.", "onLog 4 Keyboard type: HostKeyboard.",
            "onLog 4 inject action: down.", "onLog 4 inject action: down.", "touch 0 0 10 20",
            "touch 0 1 1279 5", "onLog 4 inject action: update.", "touch 2 0 11 21",
            "onLog 4 inject action: update.", "onLog 4 inject action: down.",
            "onLog 0 inject fail:22.", "onLog 4 inject action: up.", "touch 1 0 11 21",
            "onLog 4 inject action: down.", "touch 0 0 3 4", "key 54 1", "key 54 0"}));

    // The mouse mode: a button change without a move stays where the
    // pointer is; a long click is a right click there.
    CallbackRecorder::instance().clear();
    withHost.backend = "mouse";
    backends = Fingo::createLinuxBackends(recordingLog(), withHost);
    EXPECT_TRUE(backends.longClickAllowed());
    inject(*backends.touch, point(100, 200, TouchPoint::Down, 1000));
    inject(*backends.touch, point(120, 230, TouchPoint::Update, 1010));
    inject(*backends.touch, point(125, 235, TouchPoint::Up, 1020));
    inject(*backends.touch, point(130, 240, TouchPoint::Down, 1100));
    inject(*backends.touch, point(700, 500, TouchPoint::Up, 0, 0, true));
    const auto lines = logLines();
    std::vector<std::string> pointer;
    for (const std::string& line : lines) {
        if (line.rfind("pointer ", 0) == 0)
            pointer.push_back(line);
    }
    EXPECT_EQ(pointer, (std::vector<std::string>{
                           "pointer 100 200 272 1", "pointer 120 230 0 0", "pointer 120 230 272 0",
                           "pointer 125 235 272 1", // snapped onto the release
                           "pointer 125 235 273 1", "pointer 125 235 273 0"}));
    EXPECT_EQ(lines.front(), "onLog 4 Simulater type: HostPointerSimulater.");

    // A host that refuses a finger's down never hears of that finger again.
    CallbackRecorder::instance().clear();
    withHost.backend = "";
    withHost.host.touch = &Host::refuse;
    backends = Fingo::createLinuxBackends(recordingLog(), withHost);
    EXPECT_FALSE(inject(*backends.touch, point(1, 1, TouchPoint::Down, 0, 5)));
    EXPECT_FALSE(inject(*backends.touch, point(1, 1, TouchPoint::Update, 0, 5)));
    EXPECT_EQ(CallbackRecorder::instance().count("refused "), 1);
}

TEST_F(HostEntries, TakeTheInputOnX11Too) {
    auto withHost = setting(false, "");
    withHost.host.touch = &Host::touch;
    auto backends = Fingo::createLinuxBackends(recordingLog(), withHost);
    EXPECT_EQ(FakeUinput::opened, 0);
    ASSERT_TRUE(inject(*backends.touch, point(3, 4, TouchPoint::Down, 0, 1)));
    EXPECT_EQ(CallbackRecorder::instance().count("touch 0 0 3 4"), 1);
    EXPECT_NE(dynamic_cast<Fingo::XTestKeyboard*>(backends.keyboard.get()), nullptr);
}

namespace {

int openRealUinput() {
    return open("/dev/uinput", O_WRONLY | O_CLOEXEC);
}

std::string inputDevices() {
    std::ifstream devices("/proc/bus/input/devices");
    std::stringstream text;
    text << devices.rdbuf();
    return text.str();
}

} // namespace

TEST_F(Session, TheRealUinputDevicesAppear) {
    const int probe = openRealUinput();
    if (probe < 0)
        GTEST_SKIP() << "SKIPPED: /dev/uinput cannot be opened here (" << std::strerror(errno)
                     << "): the real uinput pointer, keyboard and touch screen are not tested";
    close(probe);
    Fingo::LinuxInputSetting real = setting(true, "mouse", {1280, 800});
    real.openUinput = &openRealUinput;
    real.createDevice = &Fingo::UinputDevice::create;
    {
        auto backends = Fingo::createLinuxBackends(recordingLog(), real);
        // A move only: no button or key reaches the desktop the test runs on.
        EXPECT_TRUE(inject(*backends.touch, point(10, 10, TouchPoint::Update)));
        const std::string devices = inputDevices();
        EXPECT_NE(devices.find("Fingo pointer"), std::string::npos) << devices;
        EXPECT_NE(devices.find("Fingo keyboard"), std::string::npos) << devices;
    }
    real.backend = "";
    auto backends = Fingo::createLinuxBackends(recordingLog(), real);
    EXPECT_NE(inputDevices().find("Fingo touch screen"), std::string::npos);
    EXPECT_EQ(CallbackRecorder::instance().count("onLog 0"), 0);
}
